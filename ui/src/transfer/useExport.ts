// The export as both the workspace menu and the save-failure notice start it:
// a failure of the save dialog or of the write shows the "Couldn't export"
// dialog in the owner's slot; a cancel and a success show nothing.
import { useCallback } from "react";
import type { DialogSlot } from "../dialogs/useDialogSlot";
import type { PlatformServices } from "../platform/services";
import type { WorkspaceState } from "../store/model";
import { exportWorkspace } from "./exportFile";

/** Shown when a failure carries no text of its own. */
export const EXPORT_FAILED = "The file could not be written.";

export type ExportDialog = { kind: "exportError"; message: string };

/** The text a failed export shows: the host's error text, an Error's message, or a fallback. */
export function exportFailureText(failure: unknown): string {
  if (typeof failure === "string" && failure.trim() !== "") return failure;
  if (failure instanceof Error && failure.message.trim() !== "") return failure.message;
  return EXPORT_FAILED;
}

/** Starts an export of the given state; the owner shows its failure. */
export function useExport(platform: PlatformServices, dialogs: DialogSlot<ExportDialog>): (state: WorkspaceState) => void {
  const { open } = dialogs;
  return useCallback(
    (state: WorkspaceState) => {
      exportWorkspace(state, platform).catch((failure: unknown) => open({ kind: "exportError", message: exportFailureText(failure) }));
    },
    [platform, open],
  );
}
