// The plain forms of what the store's persistence does, which tests and the
// store benchmark hold its faster paths to.
import type { KeyValueStore, StorageCounting } from "../src/platform/services";
import { encodeForStorage } from "../src/store/latin1";
import type { WorkspaceState } from "../src/store/model";
import { readStoredState } from "../src/store/persistence";

/** The entry's text for `state`, made whole: what `assembledStoredText` must give. */
export function storedText(state: WorkspaceState, counting: StorageCounting = "utf16"): string {
  return encodeForStorage(JSON.stringify(state), counting);
}

/** The state a start with this storage shows. */
export function loadState(storage: KeyValueStore): WorkspaceState {
  return readStoredState(storage).state;
}
