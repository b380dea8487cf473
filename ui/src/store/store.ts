// A tiny store core: one current state, replaced on every change, written to
// storage after each new value, and observed by React through
// useSyncExternalStore. It also keeps whether the latest write went through,
// so the views can tell the person while changes are not being saved.
import type { KeyValueStore } from "../platform/services";
import type { Action } from "./actions";
import type { WorkspaceState } from "./model";
import { loadState, saveState } from "./persistence";
import { applyAction } from "./reducer";

/** The outcome of the latest write of the state. */
export interface SaveStatus {
  /** The latest write was taken. */
  saved: boolean;
  /** When the latest successful write since start was made; null when none has been. */
  lastSavedAt: number | null;
}

export interface Store {
  getState(): WorkspaceState;
  getSaveStatus(): SaveStatus;
  dispatch(action: Action): void;
  /** The listener runs after every change of the state or of the save status. */
  subscribe(listener: () => void): () => void;
}

export function createStore(storage: KeyValueStore): Store {
  let state = loadState(storage);
  let saveStatus: SaveStatus = { saved: false, lastSavedAt: null };
  const save = () => {
    if (saveState(state, storage)) saveStatus = { saved: true, lastSavedAt: Date.now() };
    // A failure after a failure keeps the same status value, so readers of it
    // are not redrawn for nothing.
    else if (saveStatus.saved) saveStatus = { ...saveStatus, saved: false };
  };
  save();
  const listeners = new Set<() => void>();
  return {
    getState: () => state,
    getSaveStatus: () => saveStatus,
    dispatch(action) {
      const next = applyAction(state, action);
      if (next === state) return;
      state = next;
      save();
      for (const listener of listeners) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
