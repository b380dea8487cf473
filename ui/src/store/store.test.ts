import { describe, expect, it } from "vitest";
import type { KeyValueStore } from "../platform/services";
import type { Action } from "./actions";
import { STORAGE_KEY } from "./persistence";
import { createSeedState } from "./seed";
import { createStore } from "./store";
import { editableSeed, type DraftState } from "../../test/wellFormed";

function memoryStorage(entry?: string): KeyValueStore {
  const entries = new Map<string, string>(entry === undefined ? [] : [[STORAGE_KEY, entry]]);
  return { get: (key) => entries.get(key) ?? null, set: (key, value) => void entries.set(key, value) };
}

const GENERAL = "channel:c_general";

// What a careless view or helper might do to a state it was handed.
const EDITS: [string, (state: DraftState) => void][] = [
  ["replace a member of the state", (state) => void (state.currentUserId = "u_odile")],
  ["append a user", (state) => void state.users.push({ ...state.users[0], id: "u_new" })],
  ["rename a channel", (state) => void (state.channels[0].name = "renamed")],
  ["file a new list", (state) => void (state.messages["channel:c_new"] = [])],
  ["change a message's text", (state) => void (state.messages[GENERAL][0].text = "changed")],
  ["add a member list entry", (state) => void (state.dmGroups[0].memberIds as string[]).push("u_wren")],
];

describe("the store's states", () => {
  const states: [string, () => DraftState][] = [
    ["read from the entry", () => createStore(memoryStorage(JSON.stringify(createSeedState()))).getState() as DraftState],
    ["made as a seed", () => createStore(memoryStorage()).getState() as DraftState],
    [
      "made by a change, with the records it shares",
      () => {
        const store = createStore(memoryStorage());
        store.dispatch({ type: "switchUser", userId: "u_odile" });
        return store.getState() as DraftState;
      },
    ],
    [
      "handed in whole by a replacement",
      () => {
        const store = createStore(memoryStorage());
        const replacement: Action = { type: "replaceState", state: editableSeed() };
        store.dispatch(replacement);
        return store.getState() as DraftState;
      },
    ],
  ];

  describe.each(states)("%s", (_case, handedOut) => {
    it.each(EDITS)("refuse an in-place edit: %s", (_edit, edit) => {
      const state = handedOut();
      const text = JSON.stringify(state);
      expect(() => edit(state)).toThrow(TypeError);
      expect(JSON.stringify(state)).toBe(text);
    });
  });
});
