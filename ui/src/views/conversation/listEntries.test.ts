import { describe, expect, it } from "vitest";
import type { Message } from "../../store/model";
import { listItems } from "./blocks";
import { groupByDay } from "./groupByDay";
import { estimateEntrySize, INTRO_KEY, listEntries, messageEntry } from "./listEntries";
import { nextListModel } from "./listModel";
import { messageText } from "../../store/records";
import { rowIds } from "./rowIds";

const NOW = new Date(2026, 2, 10, 9, 0).getTime();
const DAY = 86_400_000;

const message = (id: string, ts: number, extra: Record<string, unknown> = {}): Message =>
  ({ id, authorId: "u", text: "", ts, ...extra }) as Message;

describe("listEntries", () => {
  it("puts the intro first, then each day's divider before its rows, keyed by divider key and row id", () => {
    // A repeated id gets a row id of its own, so no two entries share a key.
    const list = [message("a", NOW - DAY), message("b", NOW - DAY), message("a", NOW), message("c", NOW)];
    const ids = rowIds(list);
    const entries = listEntries(listItems(groupByDay(list, NOW), ids));
    expect(entries.map((entry) => (entry.kind === "divider" ? entry.label : entry.key))).toEqual([
      INTRO_KEY,
      "Yesterday",
      "a",
      "b",
      "Today",
      ids[2],
      "c",
    ]);
    expect(new Set(entries.map((entry) => entry.key)).size).toBe(entries.length);
    expect(entries[5]).toEqual({ kind: "message", key: ids[2], message: list[2], position: 3, size: estimateEntrySize(entries[5]) });
    // Places count messages alone, across days: the dividers and the intro take none.
    expect(entries.map((entry) => (entry.kind === "message" ? entry.position : 0))).toEqual([0, 0, 1, 2, 0, 3, 4]);
  });

  it("is the intro alone for a conversation without messages", () => {
    expect(listEntries([])).toEqual([{ kind: "intro", key: INTRO_KEY }]);
  });

  it("follows a send and an edit, keeping the rows of the blocks they did not touch", () => {
    const list = Array.from({ length: 120 }, (_, i) => message(`m${i}`, NOW - (120 - i) * 60_000, { text: `t${i}` }));
    const model = nextListModel(null, list, NOW);
    const before = listEntries(model.items);

    const sent = nextListModel(model, [...list, message("new", NOW, { text: "sent" })], NOW);
    const afterSend = listEntries(sent.items);
    expect(afterSend).toHaveLength(before.length + 1);
    expect(afterSend[afterSend.length - 1]).toMatchObject({ kind: "message", key: "new", message: { text: "sent" }, position: 121 });
    expect(afterSend[2]).toBe(before[2]);

    const edited = [...sent.list];
    edited[3] = { ...(edited[3] as Message), text: "edited" };
    const afterEdit = listEntries(nextListModel(sent, edited, NOW).items);
    expect(afterEdit.map((entry) => (entry.kind === "message" ? messageText(entry.message) : entry.kind))).toEqual(
      afterSend.map((entry, i) => (i === 5 ? "edited" : entry.kind === "message" ? messageText(entry.message) : entry.kind)),
    );
    expect(afterEdit[afterEdit.length - 1]).toBe(afterSend[afterSend.length - 1]);
  });
});

describe("estimateEntrySize", () => {
  const row = (extra: Record<string, unknown>) => messageEntry("m", message("m", NOW, extra), 1);
  const oneLine = estimateEntrySize(row({ text: "short" }));

  it.each([
    ["a second line", row({ text: "one\ntwo" }), 1],
    ["a text long enough to wrap twice", row({ text: "x".repeat(250) }), 2],
    ["a blank line between two", row({ text: "one\n\ntwo" }), 2],
  ])("adds a text line's height for %s", (_case, entry, extraLines) => {
    const lineHeight = estimateEntrySize(row({ text: "a\nb" })) - oneLine;
    expect(lineHeight).toBeGreaterThan(0);
    expect(estimateEntrySize(entry)).toBe(oneLine + extraLines * lineHeight);
  });

  it.each([
    ["a reaction", { text: "short", reactions: { "👍": ["u"] } }, true],
    ["an empty reactions map", { text: "short", reactions: {} }, false],
    ["reactions of the wrong shape", { text: "short", reactions: ["👍"] }, false],
  ])("counts the reactions row for %s only when there is one", (_case, extra, taller) => {
    expect(estimateEntrySize(row(extra)) > oneLine).toBe(taller);
  });

  it("guesses a row for a message whose text is not text", () => {
    expect(estimateEntrySize(row({ text: 42 }))).toBe(oneLine);
  });
});
