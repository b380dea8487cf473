import { describe, expect, it } from "vitest";
import type { Message } from "../../store/model";
import { BLOCK_SIZE, type ListItem } from "./blocks";
import { buildListModel, nextListModel, type ListModel } from "./listModel";

const at = (d: number, h = 12, min = 0) => new Date(2026, 2, d, h, min).getTime();
const NOW = at(10, 9);

let counter = 0;
const message = (ts: number, extra: Record<string, unknown> = {}): Message =>
  ({ id: `m${++counter}`, authorId: "u", text: "", ts, ...extra }) as Message;

/** The drawn structure of a model: what a fresh build must agree with. */
function shape(model: ListModel) {
  return {
    total: model.total,
    rowIds: model.rowIds,
    items: model.items.map((item: ListItem) =>
      item.kind === "divider"
        ? ["divider", item.key, item.label]
        : ["block", item.block.key, item.block.start, item.block.rowIds, item.block.messages],
    ),
  };
}

const blocks = (model: ListModel) => model.items.flatMap((item) => (item.kind === "block" ? [item.block] : []));

describe("nextListModel", () => {
  it("appends a message to the last block and keeps every other block object", () => {
    const list = Array.from({ length: BLOCK_SIZE + 3 }, (_, i) => message(at(10, 8, i % 60)));
    const before = buildListModel(list, NOW);
    const longer = [...list, message(at(10, 8, 59))];
    const after = nextListModel(before, longer, NOW);
    expect(shape(after)).toEqual(shape(buildListModel(longer, NOW)));
    expect(blocks(after).map((block, i) => block === blocks(before)[i])).toEqual([true, false]);
  });

  it.each([
    ["a full last block", BLOCK_SIZE, at(10, 8, 30)],
    ["a new day", 3, at(11, 1)],
    ["a day back in time", 3, at(9, 23)],
    ["an empty list", 0, at(10, 8)],
  ])("starts a block after %s just as a fresh build does", (_case, count, ts) => {
    const list = Array.from({ length: count }, () => message(at(10, 8)));
    const before = buildListModel(list, NOW);
    const longer = [...list, message(ts)];
    expect(shape(nextListModel(before, longer, NOW))).toEqual(shape(buildListModel(longer, NOW)));
  });

  it("replaces a reacted message in its block only", () => {
    const list = Array.from({ length: 2 * BLOCK_SIZE }, () => message(at(10, 8)));
    const before = buildListModel(list, NOW);
    const reacted = list.map((m, i) => (i === 7 ? { ...m, reactions: { "👍": ["u"] } } : m));
    const after = nextListModel(before, reacted, NOW);
    expect(shape(after)).toEqual(shape(buildListModel(reacted, NOW)));
    expect(blocks(after).map((block, i) => block === blocks(before)[i])).toEqual([false, true]);
  });

  it("works every label out again once the date has changed", () => {
    const list = [message(at(10, 8))];
    const before = buildListModel(list, NOW);
    const longer = [...list, message(at(11, 0, 5))];
    const after = nextListModel(before, longer, at(11, 0, 6));
    expect(after.items.flatMap((item) => (item.kind === "divider" ? [item.label] : []))).toEqual(["Yesterday", "Today"]);
    const reacted = [{ ...list[0], reactions: { "👍": ["u"] } }];
    expect(nextListModel(before, reacted, at(11, 0, 6)).items[0]).toMatchObject({ label: "Yesterday" });
  });

  // A seeded walk through sends, edits, reactions, imports with junk and
  // repeated ids, and days going by: every step must equal a fresh build.
  it("always agrees with a fresh build", () => {
    let seed = 7;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    let now = NOW;
    let list: Message[] = [];
    let model = buildListModel(list, now);
    const isJunk = (m: unknown) => typeof m !== "object" || m === null;
    for (let step = 0; step < 1500; step++) {
      const roll = random();
      if (roll < 0.5) {
        const ts = now - Math.floor(random() * 3) * 86_400_000 + Math.floor(random() * 3_600_000);
        const repeat = random() < 0.1 && list.length > 0 ? { id: list[Math.floor(random() * list.length)]!.id } : {};
        list = [...list, message(ts, repeat)];
      } else if (roll < 0.85 && list.length > 0) {
        const i = Math.floor(random() * list.length);
        if (isJunk(list[i])) continue;
        const edit =
          random() < 0.2
            ? { ts: list[i].ts - 86_400_000 }
            : random() < 0.1
              ? { id: list[Math.floor(random() * list.length)]?.id ?? "x" }
              : { text: `edit ${step}` };
        list = list.map((m, j) => (j === i ? ({ ...m, ...edit } as Message) : m));
      } else if (roll < 0.87) {
        list = [...list, (random() < 0.5 ? null : 42) as unknown as Message];
      } else if (roll < 0.95) {
        list = list.filter((m) => !isJunk(m) && random() < 0.97);
      } else {
        now += Math.floor(random() * 20) * 3_600_000;
      }
      model = nextListModel(model, list, now);
      expect(shape(model), `step ${step}`).toEqual(shape(buildListModel(list, now)));
    }
  }, 20_000); // 1,500 steps with a fresh build each: room for a loaded machine
});
