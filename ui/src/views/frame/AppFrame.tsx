import { useStore } from "../../store/StoreProvider";

/** Placeholder until the frame lands: shows the workspace name. */
export function AppFrame() {
  const { state } = useStore();
  return <div className="app">{state.workspace.name}</div>;
}
