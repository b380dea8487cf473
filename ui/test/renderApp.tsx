// Renders the whole frame against a real store over in-memory storage, with
// platform services a test can replace one by one.
import { act } from "@testing-library/react";
import { renderWithStore } from "./storeHarness";
import type { PlatformServices } from "../src/platform/services";
import type { WorkspaceState } from "../src/store/model";
import { useStore, type StoreApi } from "../src/store/StoreProvider";
import { AppFrame } from "../src/views/frame/AppFrame";

export function renderApp(options: { state?: WorkspaceState; services?: Partial<PlatformServices> } = {}) {
  let api: StoreApi | undefined;
  function Probe() {
    api = useStore();
    return null;
  }
  const result = renderWithStore(
    <>
      <Probe />
      <AppFrame />
    </>,
    options,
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
