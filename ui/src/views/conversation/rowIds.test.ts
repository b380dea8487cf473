import { describe, expect, it } from "vitest";
import type { Message } from "../../store/model";
import { rowIds } from "./rowIds";

const m = (fields: Record<string, unknown>) => fields as unknown as Message;

describe("rowIds", () => {
  it("uses the message ids when they are unique", () => {
    expect(rowIds([m({ id: "m_1" }), m({ id: "m_2" })])).toEqual(["m_1", "m_2"]);
  });

  it("keeps ids unique when an imported list repeats an id or has none", () => {
    // The last id is what the repeat of m_1 would be renamed to.
    const ids = rowIds([m({ id: "m_1" }), m({ id: "m_1" }), m({}), m({ id: 5 }), m({ id: "m_1" }), m({ id: "m_1\u00001" })]);
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids[0]).toBe("m_1");
  });

  it("gives a message the same id when later messages are appended", () => {
    const list = [m({ id: "m_1" }), m({ id: "m_1" }), m({})];
    expect(rowIds([...list, m({ id: "m_1" }), m({})]).slice(0, 3)).toEqual(rowIds(list));
  });
});
