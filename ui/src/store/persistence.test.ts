import { describe, expect, it } from "vitest";
import type { KeyValueStore } from "../platform/services";
import type { WorkspaceState } from "./model";
import { loadState, saveState, STORAGE_KEY, storedText } from "./persistence";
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

describe("storedText", () => {
  const PHOTO = `data:image/png;base64,${"iVBORw0KGgo".repeat(20_000)}`;
  const LATIN = "Ship the build after lunch, caf\u00e9 cr\u00e8me at four \u00bd past \u00ff";
  const CYRILLIC = "\u0421\u0431\u043e\u0440\u043a\u0430 \u0437\u0435\u043b\u0451\u043d\u0430\u044f, \u0432\u044b\u043a\u0430\u0442\u044b\u0432\u0430\u0435\u043c \u043f\u043e\u0441\u043b\u0435 \u043e\u0431\u0435\u0434\u0430";
  const CJK = "\u6784\u5efa\u5df2\u901a\u8fc7\uff0c\u5348\u996d\u540e\u53d1\u5e03\u3002\u6570\u636e\u770b\u8d77\u6765\u4e0d\u9519";
  const EMOJI = "\u{1F389}\u{1F680}\u{1F44D}\u{1F525}\u{1F440}\u{1F64F}".repeat(4);
  const LATIN_WITH_AN_EMOJI = `${LATIN} \u{1F44D}`;

  /** A workspace of 200 messages of one text, with or without one 2 MB-class photo. */
  function workspace(text: string, photo: boolean): WorkspaceState {
    const seed = createSeedState();
    const messages = Array.from({ length: 200 }, (_, i) => ({ id: `m_${i}`, authorId: "u_tamsin", text, ts: i }));
    return {
      ...seed,
      workspace: { name: "Fernwick HQ", logo: null },
      users: seed.users.map((user, i) => ({ ...user, avatar: photo && i === 0 ? PHOTO : null })),
      messages: { "channel:c_general": messages },
    };
  }

  // Per engine counting: "plain" is JSON.stringify's text, "escaped" the same
  // with every code unit beyond Latin-1 written as \uXXXX.
  it.each<[string, "plain" | "escaped", string, boolean]>([
    ["Latin text", "plain", LATIN, false],
    ["Latin text with a photo", "plain", LATIN, true],
    ["Latin text with one emoji per message", "escaped", LATIN_WITH_AN_EMOJI, false],
    ["Latin text with one emoji per message and a photo", "escaped", LATIN_WITH_AN_EMOJI, true],
    ["Cyrillic text", "plain", CYRILLIC, false],
    ["Cyrillic text with a photo", "escaped", CYRILLIC, true],
    ["CJK text", "plain", CJK, false],
    ["CJK text with a photo", "escaped", CJK, true],
    ["emoji-heavy text", "plain", EMOJI, false],
    ["emoji-heavy text with a photo", "escaped", EMOJI, true],
  ])("%s: the %s form is written under Latin-1 counting, the plain one under UTF-16", (_name, latin1Form, text, photo) => {
    const state = workspace(text, photo);
    const plain = JSON.stringify(state);
    const escaped = plain.replace(/[^\u0000-\u00ff]/g, (unit) => `\\u${unit.charCodeAt(0).toString(16).padStart(4, "0")}`);
    const cost = (written: string) => (/^[\u0000-\u00ff]*$/.test(written) ? written.length : 2 * written.length);

    // Compared as booleans: a failure would print megabytes of text.
    expect(storedText(state, "utf16") === plain).toBe(true);
    const latin1 = storedText(state, "latin1");
    expect(latin1 === (latin1Form === "plain" ? plain : escaped)).toBe(true);
    // The form written is never the dearer one.
    expect(cost(latin1)).toBe(Math.min(cost(plain), cost(escaped)));
    for (const written of [plain, latin1]) expect(JSON.parse(written)).toEqual(state);
  });

  it("escapes lone surrogates and pairs alike, both reading back as themselves", () => {
    const state = { ...createSeedState(), workspace: { name: "Caf\u00e9 \u2014 \u{1F4C8} \ud800 \u00ff\u0100", logo: null } };
    const text = storedText(state, "latin1");
    expect(text).toMatch(/^[\u0000-\u00ff]*$/);
    expect(text).toContain('"name":"Caf\u00e9 \\u2014 \\ud83d\\udcc8 \\ud800 \u00ff\\u0100"');
    expect(JSON.parse(text)).toEqual(state);
  });
});
