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

/**
 * Compact JSON with every character beyond Latin-1 written as a \u escape.
 * WebKit keeps a string with any such character as two bytes per character
 * and counts that against its 5 MiB local-storage quota, so one emoji in a
 * message would halve the room left for photos; escaped, the entry stays one
 * byte per character. It parses back to the same state.
 */
export function storedText(state: WorkspaceState): string {
  return JSON.stringify(state).replace(BEYOND_LATIN1, escapeCodeUnit);
}

// Without the u flag the pattern matches UTF-16 code units, so a surrogate
// pair becomes two escapes, which JSON reads back as the same pair.
const BEYOND_LATIN1 = /[^\u0000-\u00ff]/g;

function escapeCodeUnit(unit: string): string {
  return `\\u${unit.charCodeAt(0).toString(16).padStart(4, "0")}`;
}

export function saveState(state: WorkspaceState, storage: KeyValueStore): void {
  try {
    storage.set(STORAGE_KEY, storedText(state));
  } catch {
    // Full or unavailable storage: the entry keeps its last good value and the
    // next change tries again with the whole state.
  }
}
