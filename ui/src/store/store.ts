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
}

/** Runs a task later, once the page is free; each slice of the store's start-up write of a loaded workspace waits on it. */
export type Deferral = (task: () => void) => void;

const runNow: Deferral = (task) => task();

/**
 * The store over the workspace in `storage`. Right after it exists, the state
 * in use is written once: a new seed at once, so that an unusable entry is
 * replaced straight away; a workspace read from the entry later, since it
 * only writes back what the entry holds and, for a big workspace, costs as
 * much as the rest of the start-up. Its text is made in slices, each through
 * `defer`, and then set only if it differs from the entry's. A change made
 * before then writes the whole state itself and the start-up write is dropped.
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
  health?.subscribe(() => {
    const next = health.current().fault;
    if (next === hostFault) return;
    hostFault = next;
    if (holding) saveStatus = failed(hostFault ?? "unreadable");
    else if (hostFault) saveStatus = failed(hostFault);
    else {
      entryText = null;
      save();
    }
    notify();
  });
  // The entry's text until the start-up write or a change's write is made;
  // it is let go then, as it may run to megabytes.
  let entryText = loaded.entryText;
  let textSteps: Iterator<void> | null = null;
  const startWrite = () => {
    if (entryText === null) return;
    textSteps ??= storedTextSteps(state, storage.counting);
    if (!advance(textSteps)) {
      defer(startWrite);
      return;
    }
    textSteps = null;
    const text = entryText;
    entryText = null;
    const before = saveStatus;
    save(text);
    // The benchmarks time a start-up to here.
    performance.mark?.("murmurel:start-up-write");
    if (saveStatus !== before) notify();
  };
  if (entryText === null) save();
  else defer(startWrite);
  return {
    getState: () => state,
    getSaveStatus: () => saveStatus,
    dispatch(action) {
      const next = applyAction(state, action);
      if (next === state) return;
      state = frozenOutsideProduction(next);
      entryText = null;
      save();
      notify();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
