import { afterEach, describe, expect, it, vi } from "vitest";
import type { WellFormedState } from "./model";
import { dmKey } from "./model";

const MINUTE = 60_000;

async function freshSeed(now: Date): Promise<WellFormedState> {
  vi.resetModules();
  vi.useFakeTimers({ now });
  const { createSeedState } = await import("./seed");
  return createSeedState();
}

afterEach(() => {
  vi.useRealTimers();
});

describe("createSeedState", () => {
  it("writes every record with its members in the documented order", async () => {
    const state = await freshSeed(new Date(2026, 5, 1, 12, 0, 0));
    const json = JSON.stringify(state);
    expect(Object.keys(state)).toEqual(["workspace", "users", "channels", "dmGroups", "currentUserId", "messages"]);
    expect(
      json.startsWith(
        '{"workspace":{"name":"Fernwick HQ","logo":null},"users":[{"id":"u_tamsin","name":"tamsin","displayName":"Tamsin Vale","title":"Engineering Lead","avatarColor":"#e01e5a","avatar":null,"status":"active"}',
      ),
    ).toBe(true);
    expect(json).toContain(
      '{"id":"c_design","name":"design","topic":"Pixels, prototypes, and critique","isPrivate":false,"memberIds":["u_tamsin","u_juniper","u_wren"]}',
    );
    expect(json).toContain('"dmGroups":[{"id":"d_planning","memberIds":["u_tamsin","u_odile","u_rufus"]},');
    expect(json).toContain('"currentUserId":"u_tamsin","messages":{"channel:c_general":[{"id":"');
    for (const list of Object.values(state.messages)) {
      for (const m of list) expect(Object.keys(m)).toEqual(["id", "authorId", "text", "ts"]);
    }
  });

  it("holds the roster, channels and groups of the fixed workspace", async () => {
    const state = await freshSeed(new Date(2026, 5, 1, 12, 0, 0));
    expect(state.users.map((u) => [u.id, u.status, u.avatarColor])).toEqual([
      ["u_tamsin", "active", "#e01e5a"],
      ["u_odile", "active", "#2eb67d"],
      ["u_rufus", "away", "#36c5f0"],
      ["u_juniper", "dnd", "#ecb22e"],
      ["u_casimir", "active", "#7c3aed"],
      ["u_wren", "away", "#0ea5e9"],
    ]);
    expect(state.channels.map((c) => c.memberIds.length)).toEqual([6, 4, 4, 3]);
    expect(state.channels[0].memberIds).toEqual(state.users.map((u) => u.id));
    expect(state.dmGroups.map((g) => dmKey(g.memberIds))).toEqual([
      "dm:u_odile__u_rufus__u_tamsin",
      "dm:u_juniper__u_odile__u_rufus__u_tamsin",
      "dm:u_casimir__u_tamsin__u_wren",
    ]);
  });

  it("files fifteen messages under eight keys, ids _1.._15 in table order, times from one clock read", async () => {
    const now = new Date(2026, 5, 1, 12, 0, 0);
    const state = await freshSeed(now);
    expect(Object.keys(state.messages)).toEqual([
      "channel:c_general",
      "channel:c_random",
      "channel:c_engineering",
      "channel:c_design",
      "dm:u_odile__u_tamsin",
      "dm:u_odile__u_rufus__u_tamsin",
      "dm:u_juniper__u_odile__u_rufus__u_tamsin",
      "dm:u_casimir__u_tamsin__u_wren",
    ]);
    const all = Object.values(state.messages).flat();
    expect(all.map((m) => m.id.split("_").at(-1))).toEqual(Array.from({ length: 15 }, (_, i) => String(i + 1)));
    expect(all.map((m) => (now.getTime() - m.ts) / MINUTE)).toEqual([300, 270, 180, 120, 108, 60, 50, 30, 40, 38, 90, 88, 80, 25, 15]);
    for (const m of all) expect(m.id).toMatch(/^m_[0-9a-z]+_\d+$/);
  });

  it("keeps the exact code points of the texts", async () => {
    const state = await freshSeed(new Date(2026, 5, 1, 12, 0, 0));
    const texts = Object.values(state.messages)
      .flat()
      .map((m) => m.text);
    expect(texts).toContain("Numbers from last sprint are in the design channel \u{1F4C8}");
    expect(texts).toContain("Anyone up for coffee? \u2615");
    expect(texts).toContain("Pulled \u2014 CI is green. Tagging a build.");
    expect(texts).toContain("On it \u{1F44D}");
    expect(texts).toContain("\u{1F44D} see you both there");
    // No variation selectors after the emoji.
    expect(texts.join("")).not.toMatch(/\uFE0F/);
  });

  it("puts messages older than the time since midnight on the previous calendar day", async () => {
    const now = new Date(2026, 0, 1, 0, 20, 0); // 20 minutes past midnight, New Year's Day
    const state = await freshSeed(now);
    const byText = new Map(
      Object.values(state.messages)
        .flat()
        .map((m) => [m.text, new Date(m.ts)]),
    );
    expect(byText.get("Migrating the cache nodes tonight \u2014 expect a blip.")!.getDate()).toBe(1);
    const older = byText.get("Launch checklist is at 90%. Two items left on my side.")!;
    expect([older.getFullYear(), older.getMonth(), older.getDate()]).toEqual([2025, 11, 31]);
  });

  it("a second build in the same run continues the counter and gets fresh ids", async () => {
    vi.resetModules();
    const { createSeedState } = await import("./seed");
    const a = createSeedState();
    const b = createSeedState();
    const idsA = Object.values(a.messages)
      .flat()
      .map((m) => m.id);
    const idsB = Object.values(b.messages)
      .flat()
      .map((m) => m.id);
    expect(idsB[0].endsWith("_16")).toBe(true);
    expect(idsB.some((id) => idsA.includes(id))).toBe(false);
    expect({ ...b, messages: null }).toEqual({ ...a, messages: null });
  });
});
