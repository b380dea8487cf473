// The export as both the workspace menu and the save-failure notice start it:
// a failure of the save dialog or of the write is kept to be shown in the
// "Couldn't export" dialog; a cancel and a success show nothing.
import { useCallback, useState } from "react";
import type { PlatformServices } from "../../platform/services";
import type { WorkspaceState } from "../../store/model";
import { exportWorkspace } from "../../store/transfer";

/** Shown when a failure carries no text of its own. */
export const EXPORT_FAILED = "The file could not be written.";

export interface ExportFlow {
  start(state: WorkspaceState): void;
  /** The failure of the latest export, until dismissed. */
  error: string | null;
  clearError(): void;
}

/** The text a failed export shows: the host's error text, an Error's message, or a fallback. */
export function exportFailureText(failure: unknown): string {
  if (typeof failure === "string" && failure.trim() !== "") return failure;
  if (failure instanceof Error && failure.message.trim() !== "") return failure.message;
  return EXPORT_FAILED;
}

export function useExport(platform: PlatformServices): ExportFlow {
  const [error, setError] = useState<string | null>(null);
  const start = useCallback(
    (state: WorkspaceState) => {
      exportWorkspace(state, platform).catch((failure: unknown) => setError(exportFailureText(failure)));
    },
    [platform],
  );
  const clearError = useCallback(() => setError(null), []);
  return { start, error, clearError };
}
