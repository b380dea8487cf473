import { createContext, useContext, useMemo, useState, useSyncExternalStore, type ReactNode } from "react";
import { usePlatform } from "../platform/PlatformProvider";
import type { User, WorkspaceState } from "./model";
import { createOperations, findUser, type StoreOperations } from "./operations";
import { createStore, type Store } from "./store";

interface StoreHandle {
  store: Store;
  operations: StoreOperations;
}

const StoreContext = createContext<StoreHandle | null>(null);

/** Owns the one workspace store; created once, before any view. */
export function StoreProvider({ children }: { children: ReactNode }) {
  const { storage } = usePlatform();
  const [handle] = useState<StoreHandle>(() => {
    const store = createStore(storage);
    return { store, operations: createOperations(store) };
  });
  return <StoreContext.Provider value={handle}>{children}</StoreContext.Provider>;
}

export interface StoreApi extends StoreOperations {
  state: WorkspaceState;
  userById(id: string): User | undefined;
}

export function useStore(): StoreApi {
  const handle = useContext(StoreContext);
  if (!handle) throw new Error("useStore must be used within a StoreProvider");
  const { store, operations } = handle;
  const state = useSyncExternalStore(store.subscribe, store.getState);
  return useMemo(
    () => ({ ...operations, state, userById: (id: string) => findUser(state, id) }),
    [operations, state],
  );
}
