import { describe, expect, it } from "vitest";
import { ownText } from "./records";

describe("ownText", () => {
  it.each([
    [{ title: "Lead" }, "Lead"],
    [{ title: 42 }, ""],
    [{ title: null }, ""],
    [{}, ""],
    [null, ""],
    [Object.create({ title: "inherited" }), ""],
  ])("reads %o", (record, text) => {
    expect(ownText(record, "title")).toBe(text);
  });
});
