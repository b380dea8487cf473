// The workspace lives whole in one local-storage entry, read once at start and
// rewritten after every change. A bad entry silently brings back the seed; a
// refused write keeps the last good entry and is reported to the store, which
// tells the person while writes keep failing.
import type { KeyValueStore } from "../platform/services";
import type { WorkspaceState } from "./model";
import { isWorkspaceState } from "./model";
import { createSeedState } from "./seed";
import { assembledStoredText } from "./storedTextCache";
// Also read by the desktop host's build, which guards the same entry.
import storageKey from "./storageKey.json";

export const STORAGE_KEY: string = storageKey.key;

/** The state to start with and, when it was read from the entry, the entry's text. */
export interface LoadedState {
  state: WorkspaceState;
  /** The entry's text when `state` was parsed from it; null when the state is a new seed. */
  entryText: string | null;
}

export function readStoredState(storage: KeyValueStore): LoadedState {
  try {
    const text = storage.get(STORAGE_KEY);
    if (text) {
      const parsed: unknown = JSON.parse(text);
      if (isWorkspaceState(parsed)) return { state: parsed, entryText: text };
    }
  } catch {
    // Unreadable storage or text that is not JSON: fall through to the seed.
  }
  return { state: createSeedState(), entryText: null };
}

/**
 * Writes the whole state; true when the engine took it, false when the entry
 * kept its last value. When the text equals `entryText`, what the entry is
 * known to hold, the entry is left as it is: setting a text of megabytes
 * costs the engine about as much as serialising it.
 */
export function saveState(state: WorkspaceState, storage: KeyValueStore, entryText?: string): boolean {
  try {
    const text = assembledStoredText(state, storage.counting, entryText);
    if (text !== entryText) storage.set(STORAGE_KEY, text);
    return true;
  } catch {
    // Full or unavailable storage, or a state the engine cannot serialise:
    // the entry keeps its last good value and the next change tries again.
    return false;
  }
}
