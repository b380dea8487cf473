import { describe, expect, it } from "vitest";
import type { KeyValueStore } from "../platform/services";
import type { WorkspaceState } from "./model";
import { saveState, STORAGE_KEY } from "./persistence";
import { loadState, storedText } from "../../test/plainPersistence";
import { createSeedState } from "./seed";

/** A map-backed store whose get and set can be made to fail like a full or locked one. */
function fakeStorage(entries: Record<string, string> = {}, failures: { get?: boolean; set?: boolean } = {}) {
  const map = new Map(Object.entries(entries));
  const storage: KeyValueStore = {
    get(key) {
      if (failures.get) throw new DOMException("denied", "SecurityError");
      return map.get(key) ?? null;
    },
    set(key, value) {
      if (failures.set) throw new DOMException("full", "QuotaExceededError");
      map.set(key, value);
    },
  };
  return { storage, map };
}

const stored: WorkspaceState = {
  workspace: { name: "Kept", logo: null },
  users: [{ id: "u_1", name: "a", displayName: "", title: "", avatarColor: "#000000", status: "away" } as never],
  channels: [],
  dmGroups: [],
  currentUserId: "u_nobody",
  messages: { "channel:c_x": [] },
};

const isSeed = (state: WorkspaceState) => state.workspace.name === "Fernwick HQ" && state.users.length === 6;

describe("loadState", () => {
  it.each<[string, Record<string, string>, { get?: boolean }?]>([
    ["no entry", {}],
    ["an empty entry", { [STORAGE_KEY]: "" }],
    ["text that is not JSON", { [STORAGE_KEY]: "{not json" }],
    ["truncated JSON", { [STORAGE_KEY]: JSON.stringify(stored).slice(0, 40) }],
    ["the JSON text null", { [STORAGE_KEY]: "null" }],
    ["a state without dmGroups", { [STORAGE_KEY]: JSON.stringify({ ...stored, dmGroups: undefined }) }],
    ["a state stored only under an earlier key", { "murmurel.state.v3": JSON.stringify(stored) }],
    ["storage that cannot be read", { [STORAGE_KEY]: JSON.stringify(stored) }, { get: true }],
  ])("falls back to the seed for %s, leaving the entries alone", (_label, entries, failures) => {
    const { storage, map } = fakeStorage(entries, failures);
    expect(isSeed(loadState(storage))).toBe(true);
    expect(Object.fromEntries(map)).toEqual(entries);
  });

  it("takes a stored state exactly as parsed, repairing nothing", () => {
    const { storage } = fakeStorage({ [STORAGE_KEY]: JSON.stringify(stored) });
    const loaded = loadState(storage);
    expect(loaded).toEqual(stored);
    expect(loaded.currentUserId).toBe("u_nobody");
    expect(Object.keys(loaded.users[0]!)).not.toContain("avatar");
  });
});

describe("saveState", () => {
  it("writes the state as compact JSON under the one key", () => {
    const { storage, map } = fakeStorage();
    const state = createSeedState();
    saveState(state, storage);
    expect([...map.keys()]).toEqual([STORAGE_KEY]);
    const text = map.get(STORAGE_KEY)!;
    expect(text).toBe(storedText(state));
    expect(text).not.toMatch(/\s"|":\s|,\s"/);
    expect(JSON.parse(text)).toEqual(state);
  });

  it("reports a refused write and keeps the previous value", () => {
    const { storage, map } = fakeStorage({ [STORAGE_KEY]: "previous" }, { set: true });
    expect(saveState(createSeedState(), storage)).toBe(false);
    expect(map.get(STORAGE_KEY)).toBe("previous");
  });

  it("reports a state that cannot be serialised and keeps the previous value", () => {
    const { storage, map } = fakeStorage({ [STORAGE_KEY]: "previous" });
    let deep: unknown[] = [];
    for (let i = 0; i < 100_000; i++) deep = [deep];
    expect(saveState({ ...createSeedState(), extra: deep } as WorkspaceState, storage)).toBe(false);
    expect(map.get(STORAGE_KEY)).toBe("previous");
  });

  it.each(["utf16", "latin1"] as const)("under %s counting, sets the entry only when its text would change", (counting) => {
    const messages = Array.from({ length: 700 }, (_, i) => ({
      id: `m_${i}`,
      authorId: "u_1",
      text: `caf\u00e9 ${i} \u{1F44D}`,
      ts: i,
    }));
    const state = { ...createSeedState(), messages: { "channel:c_general": messages } };
    const text = storedText(state, counting);
    for (const [entry, written] of [
      [text, false],
      [`${text.slice(0, 9_000)}#${text.slice(9_001)}`, true],
    ] as const) {
      const { storage, map } = fakeStorage({ [STORAGE_KEY]: entry });
      storage.counting = counting;
      const set = storage.set;
      let sets = 0;
      storage.set = (key, value) => {
        sets += 1;
        set(key, value);
      };
      expect(saveState(state, storage, entry)).toBe(true);
      expect({ sets, same: map.get(STORAGE_KEY) === text }).toEqual({ sets: written ? 1 : 0, same: true });
    }
  });

  it("writes in the form the storage's engine counts smallest", () => {
    for (const counting of ["utf16", "latin1"] as const) {
      const { storage, map } = fakeStorage();
      storage.counting = counting;
      const state = { ...createSeedState(), workspace: { name: "Caf\u00e9 \u{1F4C8}", logo: null } };
      expect(saveState(state, storage)).toBe(true);
      expect(map.get(STORAGE_KEY)).toBe(storedText(state, counting));
    }
  });
});
