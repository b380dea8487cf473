import { afterEach, describe, expect, it } from "vitest";
import type { Message } from "../../store/model";
import { groupByDay } from "./groupByDay";
import { messageText } from "../../store/records";

// Local-time constructor, so the cases hold in the time zone the tests run in.
const at = (y: number, m: number, d: number, h = 12, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const NOW = at(2026, 3, 10, 9, 0);

let counter = 0;
function message(ts: unknown): Message {
  counter += 1;
  return { id: `m${counter}`, authorId: "u_a", text: `message ${counter}`, ts } as Message;
}

/** Runs as [label, texts of their messages], for readable expectations. */
function shape(messages: Message[], now = NOW) {
  return groupByDay(messages, now).map((run) => [run.label, run.messages.map(messageText)]);
}

describe("groupByDay", () => {
  it("gives no runs for no messages", () => {
    expect(groupByDay([], NOW)).toEqual([]);
  });

  it("keeps neighbours of one day in one run, in stored order, with their start index", () => {
    const list = [message(at(2026, 3, 10, 8)), message(at(2026, 3, 10, 8, 5)), message(at(2026, 3, 10, 8, 1))];
    const runs = groupByDay(list, NOW);
    expect(runs).toHaveLength(1);
    expect(runs[0].label).toBe("Today");
    expect(runs[0].start).toBe(0);
    expect(runs[0].messages).toEqual(list);
    // The records themselves are kept, so rows can be memoised on them.
    expect(runs[0].messages[1]).toBe(list[1]);
  });

  it("splits two messages five minutes apart around midnight into Yesterday and Today", () => {
    const list = [message(at(2026, 3, 9, 23, 57)), message(at(2026, 3, 10, 0, 2))];
    expect(groupByDay(list, NOW).map((run) => [run.label, run.start])).toEqual([
      ["Yesterday", 0],
      ["Today", 1],
    ]);
  });

  it("starts a new run each time the stored order goes back or forth across days", () => {
    const list = [
      message(at(2026, 3, 10, 8)),
      message(at(2026, 3, 9, 8)),
      message(at(2026, 3, 10, 8, 30)),
      message(at(2026, 3, 10, 7)),
    ];
    expect(shape(list)).toEqual([
      ["Today", [list[0].text]],
      ["Yesterday", [list[1].text]],
      ["Today", [list[2].text, list[3].text]],
    ]);
  });

  it("joins neighbours of different dates whose labels are the same", () => {
    // 5 March of last year and of this year read the same, so they are one run.
    const list = [message(at(2025, 3, 5, 10)), message(at(2026, 3, 5, 10)), message(at(2026, 3, 6, 10))];
    expect(shape(list)).toEqual([
      ["March 5", [list[0].text, list[1].text]],
      ["March 6", [list[2].text]],
    ]);
  });

  it("works every label out against the moment it is given", () => {
    const list = [message(at(2026, 3, 10, 8))];
    expect(shape(list, at(2026, 3, 11, 0, 1))[0][0]).toBe("Yesterday");
    expect(shape(list, at(2026, 3, 12, 0, 1))[0][0]).toBe("March 10");
  });

  it.each([
    ["a missing time", undefined],
    ["a text time", "1700000000000"],
    ["a time beyond the calendar", 9e15],
    ["NaN", Number.NaN],
  ])("gives a message with %s an empty label of its own run", (_case, ts) => {
    const list = [message(at(2026, 3, 10, 8)), message(ts), message(at(2026, 3, 10, 8, 5))];
    expect(shape(list).map(([label]) => label)).toEqual(["Today", "", "Today"]);
  });
});

describe("groupByDay across a daylight-saving change", () => {
  const zone = process.env.TZ;
  afterEach(() => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });

  it.each([
    // 29 March 2026 has 23 hours in Berlin, 25 October 2026 has 25.
    ["a short day", [2026, 3, 29], [2026, 3, 30]],
    ["a long day", [2026, 10, 25], [2026, 10, 26]],
  ])("keeps %s whole and splits exactly at its midnight", (_case, [y, m, d], [ny, nm, nd]) => {
    process.env.TZ = "Europe/Berlin";
    const list = [message(at(y, m, d, 0, 10)), message(at(y, m, d, 23, 50)), message(at(ny, nm, nd, 0, 10))];
    const runs = groupByDay(list, at(ny, nm, nd, 12));
    expect(runs.map((run) => [run.label, run.messages.length])).toEqual([
      ["Yesterday", 2],
      ["Today", 1],
    ]);
  });
});
