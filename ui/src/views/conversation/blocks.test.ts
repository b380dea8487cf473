import { describe, expect, it } from "vitest";
import type { Message } from "../../store/model";
import { BLOCK_SIZE, listItems, type ListItem, type MessageBlock } from "./blocks";
import type { DayRun } from "./groupByDay";

const messages = (count: number, from = 0): Message[] =>
  Array.from({ length: count }, (_, i) => ({ id: `m${from + i}`, authorId: "u", text: "", ts: 0 }));

/** Runs of the given sizes over one list, labelled A, B, … */
function runsOf(list: Message[], sizes: number[]): DayRun[] {
  let start = 0;
  return sizes.map((size, i) => {
    const run = { label: String.fromCharCode(65 + i), start, messages: list.slice(start, start + size) };
    start += size;
    return run;
  });
}

const ids = (list: Message[]) => list.map((m) => m.id);
const blocksOf = (items: ListItem[]) => items.flatMap((item) => (item.kind === "block" ? [item.block] : []));
const layout = (items: ListItem[]) =>
  items.map((item) => (item.kind === "divider" ? item.label : `${item.block.start}+${item.block.messages.length}`));

describe("listItems", () => {
  it("puts a divider before each run and cuts runs into blocks counted from the run's start", () => {
    const list = messages(BLOCK_SIZE + 3 + 2);
    const items = listItems(runsOf(list, [BLOCK_SIZE + 3, 2]), ids(list));
    expect(layout(items)).toEqual(["A", `0+${BLOCK_SIZE}`, `${BLOCK_SIZE}+3`, "B", `${BLOCK_SIZE + 3}+2`]);
    const [first, second] = blocksOf(items);
    expect(second.rowIds).toEqual(ids(list).slice(BLOCK_SIZE, BLOCK_SIZE + 3));
    expect(second.messages[0]).toBe(list[BLOCK_SIZE]);
    expect(first.key).toBe("m0");
  });

  it("carries unchanged blocks over when a message is appended, and renews only the last", () => {
    const list = messages(2 * BLOCK_SIZE + 1);
    const before = listItems(runsOf(list, [list.length]), ids(list));
    const longer = [...list, ...messages(1, list.length)];
    const after = listItems(runsOf(longer, [longer.length]), ids(longer), before);
    const [a, b, c] = blocksOf(before);
    const [a2, b2, c2] = blocksOf(after);
    expect([a2 === a, b2 === b, c2 === c]).toEqual([true, true, false]);
    expect(c2.messages).toHaveLength(2);
  });

  it("renews only the block whose message record was replaced", () => {
    const list = messages(2 * BLOCK_SIZE);
    const before = listItems(runsOf(list, [list.length]), ids(list));
    const edited = list.map((m, i) => (i === BLOCK_SIZE + 4 ? { ...m, text: "edited" } : m));
    const after = listItems(runsOf(edited, [edited.length]), ids(edited), before);
    const same = blocksOf(after).map((block, i) => block === blocksOf(before)[i]);
    expect(same).toEqual([true, false]);
  });

  it("renews blocks whose day run changed even when their messages did not", () => {
    // A message that splits off into a run of its own moves the others' start.
    const list = messages(5);
    const before = listItems(runsOf(list, [5]), ids(list));
    const after = listItems(runsOf(list, [1, 4]), ids(list), before);
    expect(layout(after)).toEqual(["A", "0+1", "B", "1+4"]);
    const previous = blocksOf(before)[0] as MessageBlock;
    expect(blocksOf(after).some((block) => block === previous)).toBe(false);
  });
});
