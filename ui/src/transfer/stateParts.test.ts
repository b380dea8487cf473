import { describe, expect, it } from "vitest";
import type { WorkspaceState } from "../store/model";
import { StateAssembler, StateSplitter, type StatePart } from "./stateParts";

// Parsed, as an import makes it: "__proto__" is then an own member.
const ODD = JSON.parse(`{
  "workspace": { "name": "Odd", "logo": null },
  "extra": { "kept": [1, 2, 3] },
  "users": [{ "id": "u1", "name": "a" }, "not a user", null, { "id": "u2" }, { "id": "u3" }],
  "channels": [],
  "dmGroups": [{ "id": "d1", "memberIds": ["u1", "u2"] }],
  "currentUserId": "u1",
  "messages": {
    "channel:b": [{ "id": "m1" }, { "id": "m2" }, { "id": "m3" }],
    "__proto__": [{ "id": "m4" }],
    "empty": [],
    "count": 7,
    "nothing": null,
    "channel:a": [{ "id": "m5", "reactions": { "👍": ["u1"] } }]
  }
}`) as WorkspaceState;

/** Splits and rebuilds through structured clone, as the worker and the page do. */
function carry(state: WorkspaceState, entries: number) {
  const splitter = new StateSplitter(state);
  const assembler = new StateAssembler();
  const parts: StatePart[] = [];
  while (!splitter.done) {
    const part = structuredClone(splitter.next(entries));
    parts.push(part);
    assembler.add(part);
  }
  return { parts, state: assembler.state() };
}

const entriesIn = (part: StatePart) =>
  "head" in part ? 0 : part.steps.reduce((sum, step) => sum + ("items" in step ? Math.max(1, step.items.length) : 1), 0);

describe("state parts", () => {
  it.each([1, 2, 4, 1_000])("rebuild an odd state exactly in parts of %i entries", (entries) => {
    const { parts, state } = carry(ODD, entries);
    expect(state).toEqual(ODD);
    expect(Object.keys(state)).toEqual(Object.keys(ODD));
    expect(Object.keys(state.messages)).toEqual(Object.keys(ODD.messages));
    // The conversation named "__proto__" is a member, not the prototype.
    expect(Object.getPrototypeOf(state.messages)).toBe(Object.prototype);
    expect(Object.getOwnPropertyDescriptor(state.messages, "__proto__")?.value).toEqual([{ id: "m4" }]);
    for (const part of parts) expect(entriesIn(part)).toBeLessThanOrEqual(entries);
  });

  it("cuts a long list into parts of the size asked for", () => {
    const messages = Array.from({ length: 10 }, (_, i) => ({ id: `m${i}` }));
    const big = { ...ODD, users: [], messages: { "channel:long": messages } } as unknown as WorkspaceState;
    const { parts, state } = carry(big, 3);
    // The head, then the empty users and channels and the one group (a step each), then the ten messages.
    expect(parts.map(entriesIn)).toEqual([0, 3, 3, 3, 3, 1]);
    expect(state.messages).toEqual({ "channel:long": messages });
  });

  it("sends messages that are not an object of lists whole", () => {
    const listed = { ...ODD, messages: [[{ id: "m1" }], 5] } as unknown as WorkspaceState;
    expect(carry(listed, 1).state).toEqual(listed);
  });
});
