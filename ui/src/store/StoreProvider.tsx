import { createContext, useContext, useMemo, useState, useSyncExternalStore, type ReactNode } from "react";
import { usePlatform } from "../platform/PlatformProvider";
import { whenIdle } from "../platform/whenIdle";
import type { WorkspaceState } from "./model";
import { createOperations, findUser, type StoreOperations } from "./operations";
import type { Identified } from "./records";
import { createStore, type SaveStatus, type Store } from "./store";

interface StoreHandle {
  store: Store;
  operations: StoreOperations;
}

const StoreContext = createContext<StoreHandle | null>(null);

/** Owns the one workspace store; created once, before any view. */
export function StoreProvider({ children }: { children: ReactNode }) {
  const { storage } = usePlatform();
  const [handle] = useState<StoreHandle>(() => {
    const store = createStore(storage, whenIdle);
    return { store, operations: createOperations(store) };
  });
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
    () => ({ ...operations, state, userById: (id: string) => findUser(state, id) }),
    [operations, state],
  );
}

/** Whether the latest write of the workspace went through, and when the last one that did was made. */
export function useSaveStatus(): SaveStatus {
  const { store } = useHandle();
  return useSyncExternalStore(store.subscribe, store.getSaveStatus);
}
