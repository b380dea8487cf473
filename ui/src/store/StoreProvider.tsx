import { createContext, useContext, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from "react";
import { usePlatform } from "../platform/PlatformProvider";
import { whenIdle } from "../platform/whenIdle";
import type { WorkspaceState } from "./model";
import { createOperations, type StoreOperations } from "./operations";
import { userById, type Identified } from "./records";
import { createStore, type SaveStatus, type Store } from "./store";

interface StoreHandle {
  store: Store;
  operations: StoreOperations;
  /** Lets the store's deferred work (the start-up write of a workspace read from its entry) start. */
  release(): void;
}

const StoreContext = createContext<StoreHandle | null>(null);

/** Owns the one workspace store; created once, before any view. */
export function StoreProvider({ children }: { children: ReactNode }) {
  const { storage, storageHealth } = usePlatform();
  const [handle] = useState<StoreHandle>(() => {
    // Deferred work waits for an idle moment only once the views' first
    // render is committed, so that it never holds back that first frame.
    let released = false;
    const held: (() => void)[] = [];
    const defer = (task: () => void) => (released ? whenIdle(task) : void held.push(task));
    const release = () => {
      released = true;
      held.splice(0).forEach(whenIdle);
    };
    const store = createStore(storage, defer, storageHealth);
    return { store, operations: createOperations(store), release };
  });
  // A stored workspace that could not be read while the host saw a fault may
  // be readable once the fault is gone: the page reads it again from the start.
  useEffect(
    () =>
      storageHealth?.subscribe(() => {
        if (storageHealth.current().fault === null && handle.store.getSaveStatus().holding) window.location.reload();
      }),
    [storageHealth, handle],
  );
  // (A second run of the effect finds nothing held, and adds nothing.)
  useEffect(() => handle.release(), [handle]);
  // A page that goes away with a write half made (a big import just shown)
  // makes the rest of it at once.
  useEffect(() => {
    const flush = () => handle.store.flush();
    window.addEventListener("pagehide", flush);
    return () => window.removeEventListener("pagehide", flush);
  }, [handle]);
  return <StoreContext.Provider value={handle}>{children}</StoreContext.Provider>;
}

export interface StoreApi extends StoreOperations {
  state: WorkspaceState;
  userById(id: string): Identified | undefined;
}

function useHandle(): StoreHandle {
  const handle = useContext(StoreContext);
  if (!handle) throw new Error("useStore must be used within a StoreProvider");
  return handle;
}

/**
 * Without a selector: the whole state and the operations, redrawn on every
 * change. With one: the part of the state it picks, redrawn only when that
 * part changes (compared by identity), so the selector must give a part of
 * the state or a record from it rather than a new value each time.
 */
export function useStore<T>(selector: (state: WorkspaceState) => T): T;
export function useStore(): StoreApi;
export function useStore<T>(selector?: (state: WorkspaceState) => T): StoreApi | T {
  const { store, operations } = useHandle();
  const picked = useSyncExternalStore(store.subscribe, () => (selector ? selector(store.getState()) : store.getState()));
  const state = selector ? null : (picked as WorkspaceState);
  const api = useMemo(
    () => state && { ...operations, state, userById: (id: string) => userById(state.users, id) },
    [operations, state],
  );
  return api ?? (picked as T);
}

/** Reads the whole state when called: for a handler that needs it as it is then (an export), without redrawing on changes. */
export function useStateReader(): () => WorkspaceState {
  return useHandle().store.getState;
}

/** The store operations alone: they never change, so a view that only calls them is never redrawn by a change. */
export function useStoreOperations(): StoreOperations {
  return useHandle().operations;
}

/** Whether the latest write of the workspace went through, and when the last one that did was made. */
export function useSaveStatus(): SaveStatus {
  const { store } = useHandle();
  return useSyncExternalStore(store.subscribe, store.getSaveStatus);
}
