// Renders the whole frame against a real store over in-memory storage, with
// platform services a test can replace one by one.
import { act, render } from "@testing-library/react";
import { browserServices } from "../../platform/browser";
import { PlatformProvider } from "../../platform/PlatformProvider";
import type { PlatformServices } from "../../platform/services";
import type { WorkspaceState } from "../../store/model";
import { STORAGE_KEY } from "../../store/persistence";
import { createSeedState } from "../../store/seed";
import { StoreProvider, useStore, type StoreApi } from "../../store/StoreProvider";
import { AppFrame } from "./AppFrame";

export function renderApp(options: { state?: WorkspaceState; services?: Partial<PlatformServices> } = {}) {
  const entries = new Map<string, string>([[STORAGE_KEY, JSON.stringify(options.state ?? createSeedState())]]);
  const services: PlatformServices = {
    ...browserServices,
    storage: { get: (key) => entries.get(key) ?? null, set: (key, value) => void entries.set(key, value) },
    chooseFile: async () => null,
    download: () => {},
    ...options.services,
  };
  let api: StoreApi | undefined;
  function Probe() {
    api = useStore();
    return null;
  }
  const result = render(
    <PlatformProvider services={services}>
      <StoreProvider>
        <Probe />
        <AppFrame />
      </StoreProvider>
    </PlatformProvider>,
  );
  return {
    ...result,
    /** Runs store operations as another part of the interface would. */
    store(change: (store: StoreApi) => void) {
      act(() => change(api!));
    },
    state: () => api!.state,
  };
}
