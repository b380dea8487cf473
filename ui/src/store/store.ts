// A tiny store core: one current state, replaced on every change, written to
// storage after each new value, and observed by React through
// useSyncExternalStore.
import type { KeyValueStore } from "../platform/services";
import type { Action } from "./actions";
import type { WorkspaceState } from "./model";
import { loadState, saveState } from "./persistence";
import { applyAction } from "./reducer";

export interface Store {
  getState(): WorkspaceState;
  dispatch(action: Action): void;
  subscribe(listener: () => void): () => void;
}

export function createStore(storage: KeyValueStore): Store {
  let state = loadState(storage);
  saveState(state, storage);
  const listeners = new Set<() => void>();
  return {
    getState: () => state,
    dispatch(action) {
      const next = applyAction(state, action);
      if (next === state) return;
      state = next;
      saveState(state, storage);
      for (const listener of listeners) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
