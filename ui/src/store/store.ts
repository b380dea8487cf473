// A tiny store core: one current state, replaced on every change, written to
// storage after each new value, and observed by React through
// useSyncExternalStore. It also keeps whether the latest write went through,
// so the views can tell the person while changes are not being saved.
import type { KeyValueStore, StorageFault, StorageHealth } from "../platform/services";
import type { Action } from "./actions";
import { frozenOutsideProduction } from "./freeze";
import type { WorkspaceState } from "./model";
import { readStoredState, saveState } from "./persistence";
import { applyAction } from "./reducer";
import { storedTextSteps } from "./storedTextCache";
import { advance } from "./timeSlices";

/** The outcome of the latest write of the state. */
export interface SaveStatus {
  /** The latest write was taken. */
  saved: boolean;
  /** When the latest successful write since start was made; null when none has been. */
  lastSavedAt: number | null;
  /** The cause the desktop host sees below the page; absent when the engine itself refused the write. */
  reason?: StorageFault;
  /** The stored workspace could not be read, so none is written: the one shown is not the one stored. */
  holding?: boolean;
}

export interface Store {
  getState(): WorkspaceState;
  getSaveStatus(): SaveStatus;
  dispatch(action: Action): void;
  /** The listener runs after every change of the state or of the save status. */
  subscribe(listener: () => void): () => void;
  /** Finishes at once a write being made in slices, for a page about to go away. */
  flush(): void;
}

/** Runs a task later, once the page is free; each slice of a write made in slices waits on it. */
export type Deferral = (task: () => void) => void;

const runNow: Deferral = (task) => task();

/**
 * Records a replacement may hold and still be written with the change that
 * brings it, as every other change is; a bigger one is written in slices
 * after it is shown.
 */
const RECORDS_AT_ONCE = 4_096;

/** The records of a state's lists, counted without reading them. */
function recordCount(state: WorkspaceState): number {
  const length = (list: unknown) => (Array.isArray(list) ? list.length : 0);
  let count = length(state.users) + length(state.channels) + length(state.dmGroups);
  if (typeof state.messages === "object" && state.messages !== null) {
    for (const list of Object.values(state.messages)) count += length(list);
  }
  return count;
}

/** A write of the whole state whose text is made a slice at a time. */
interface SlicedWrite {
  /** The text the entry is known to hold: not set again when the state's text is the same. */
  readonly entryHolds?: string;
  steps?: Iterator<void>;
}

/**
 * The store over the workspace in `storage`. Right after it exists, the state
 * in use is written once: a new seed at once, so that an unusable entry is
 * replaced straight away; a workspace read from the entry later, since it
 * only writes back what the entry holds and, for a big workspace, costs as
 * much as the rest of the start-up. Its text is made in slices, each through
 * `defer`, and then set only if it differs from the entry's. A big
 * replacement of the whole state (an import) is written the same way once
 * it is shown, so it never holds the page for one long task. A change made
 * before such a write is done writes the whole state itself and drops it.
 *
 * With the desktop host's `health` report, two more rules hold. When the host
 * says a workspace is stored but the entry could not be read, the seed is
 * shown and nothing is ever written, so it cannot replace the stored one.
 * While the host sees a fault below the page (disk full, folder read-only),
 * nothing is written either, as it could not reach the disk; the whole state
 * is written as soon as the fault is gone.
 */
export function createStore(storage: KeyValueStore, defer: Deferral = runNow, health?: StorageHealth): Store {
  const loaded = readStoredState(storage);
  let state = frozenOutsideProduction(loaded.state);
  let hostFault = health?.current().fault ?? null;
  const holding = loaded.entryText === null && health?.current().stored === true;
  // A failure after a failure for the same reason keeps the same status
  // value, so readers of it are not redrawn for nothing.
  const failed = (reason?: StorageFault): SaveStatus => {
    if (!saveStatus.saved && saveStatus.reason === reason) return saveStatus;
    const status: SaveStatus = { saved: false, lastSavedAt: saveStatus.lastSavedAt };
    if (reason) status.reason = reason;
    if (holding) status.holding = true;
    return status;
  };
  // Until the first write, nothing is waiting to be saved.
  let saveStatus: SaveStatus = { saved: true, lastSavedAt: null };
  if (holding) saveStatus = failed(hostFault ?? "unreadable");
  else if (hostFault) saveStatus = failed(hostFault);
  // `entryHolds`: the text the entry is known to hold, which need not be set again.
  const save = (entryHolds?: string) => {
    if (holding || hostFault) return;
    if (saveState(state, storage, entryHolds)) saveStatus = { saved: true, lastSavedAt: Date.now() };
    else saveStatus = failed();
  };
  const listeners = new Set<() => void>();
  const notify = () => {
    for (const listener of listeners) listener();
  };
  // The write being made in slices, if any; a change's own write drops it.
  let sliced: SlicedWrite | null = null;
  health?.subscribe(() => {
    const next = health.current().fault;
    if (next === hostFault) return;
    hostFault = next;
    if (holding) saveStatus = failed(hostFault ?? "unreadable");
    else if (hostFault) saveStatus = failed(hostFault);
    else {
      sliced = null;
      save();
    }
    notify();
  });
  // Writes the state now, whatever of its text is not made yet included.
  const finishSliced = (job: SlicedWrite) => {
    sliced = null;
    const before = saveStatus;
    save(job.entryHolds);
    // The benchmarks time a start-up or an import to here.
    performance.mark?.("murmurel:sliced-write");
    if (saveStatus !== before) notify();
  };
  const writeSlices = (job: SlicedWrite) => {
    if (sliced !== job) return;
    job.steps ??= storedTextSteps(state, storage.counting);
    if (advance(job.steps)) finishSliced(job);
    else defer(() => writeSlices(job));
  };
  if (loaded.entryText === null) save();
  else {
    const startWrite: SlicedWrite = { entryHolds: loaded.entryText };
    sliced = startWrite;
    defer(() => writeSlices(startWrite));
  }
  return {
    getState: () => state,
    getSaveStatus: () => saveStatus,
    dispatch(action) {
      const next = applyAction(state, action);
      if (next === state) return;
      state = frozenOutsideProduction(next);
      if (action.type === "replaceState" && recordCount(next) > RECORDS_AT_ONCE) {
        // A whole new workspace, none of whose text is kept yet.
        const job: SlicedWrite = {};
        sliced = job;
        defer(() => writeSlices(job));
      } else {
        sliced = null;
        save();
      }
      notify();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    flush() {
      if (sliced) finishSliced(sliced);
    },
  };
}
