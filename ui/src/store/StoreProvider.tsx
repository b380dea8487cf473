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
  /** The store's start-up write of a workspace read from its entry; null for a new seed, written at once. */
  startWrite: (() => void) | null;
}

const StoreContext = createContext<StoreHandle | null>(null);

/** Owns the one workspace store; created once, before any view. */
export function StoreProvider({ children }: { children: ReactNode }) {
  const { storage } = usePlatform();
  const [handle] = useState<StoreHandle>(() => {
    let startWrite: (() => void) | null = null;
    const store = createStore(storage, (task) => (startWrite = task));
    return { store, operations: createOperations(store), startWrite };
  });
  // The write waits for an idle moment only once the views' first render is
  // committed, so that it never holds back that first frame: for a big
  // workspace it costs as much as the rest of the start-up. (A second run of
  // the effect finds the write made or waiting, and adds nothing.)
  useEffect(() => {
    if (handle.startWrite) whenIdle(handle.startWrite);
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

export function useStore(): StoreApi {
  const { store, operations } = useHandle();
  const state = useSyncExternalStore(store.subscribe, store.getState);
  return useMemo(
    () => ({ ...operations, state, userById: (id: string) => userById(state.users, id) }),
    [operations, state],
  );
}

/** Whether the latest write of the workspace went through, and when the last one that did was made. */
export function useSaveStatus(): SaveStatus {
  const { store } = useHandle();
  return useSyncExternalStore(store.subscribe, store.getSaveStatus);
}
