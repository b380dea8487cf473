// The workspace lives whole in one local-storage entry, read once at start and
// rewritten after every change. Failures are silent: a bad entry brings back
// the seed, a refused write keeps the last good one.
import type { KeyValueStore } from "../platform/services";
import type { WorkspaceState } from "./model";
import { isWorkspaceState } from "./model";
import { createSeedState } from "./seed";

export const STORAGE_KEY = "murmurel.state.v4";

export function loadState(storage: KeyValueStore): WorkspaceState {
  try {
    const text = storage.get(STORAGE_KEY);
    if (text) {
      const parsed: unknown = JSON.parse(text);
      if (isWorkspaceState(parsed)) return parsed;
    }
  } catch {
    // Unreadable storage or text that is not JSON: fall through to the seed.
  }
  return createSeedState();
}

export function saveState(state: WorkspaceState, storage: KeyValueStore): void {
  try {
    storage.set(STORAGE_KEY, JSON.stringify(state));
  } catch {
    // Full or unavailable storage: the entry keeps its last good value and the
    // next change tries again with the whole state.
  }
}
