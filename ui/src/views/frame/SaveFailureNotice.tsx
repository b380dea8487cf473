import { useState } from "react";
import { usePlatform } from "../../platform/PlatformProvider";
import type { StorageFault, StorageReport } from "../../platform/services";
import { useSaveStatus, useStateReader } from "../../store/StoreProvider";
import type { SaveStatus } from "../../store/store";
import { formatMessageTime } from "../shared/text";
import { ExportErrorDialog } from "../../dialogs/ExportErrorDialog";
import { useDialogSlot } from "../../dialogs/useDialogSlot";
import { useExport, type ExportDialog } from "../../transfer/useExport";

const CAUSES: Record<"quota" | Exclude<StorageFault, "unreadable">, { cause: string; remedy: string }> = {
  quota: {
    cause: "The workspace is too large for this app's local storage",
    remedy: "Remove a photo or the logo to make room, or export a copy.",
  },
  full: {
    cause: "The disk that holds this app's local storage is full",
    remedy: "Free some space on that disk, or export a copy.",
  },
  "read-only": {
    cause: "The folder that holds this app's local storage is read-only",
    remedy: "Make it writable again, or export a copy.",
  },
  restart: {
    cause: "This app's local storage was opened while its folder was read-only and stays so until Murmurel restarts",
    remedy: "Export a copy, then restart Murmurel and import it.",
  },
};

/**
 * The notice's text: the cause, then what is lost since the last successful
 * write (or since start when there was none). A stored workspace that could
 * not be read is never written over, which the text says instead.
 */
export function saveFailureText(lastSavedAt: number | null, reason?: StorageFault, holding = false): string {
  if (holding || reason === "unreadable") {
    const why =
      reason === "full"
        ? " while the disk that holds it is full"
        : reason === "read-only"
          ? " while the folder that holds it is read-only"
          : "";
    return (
      `Changes aren't being saved. The stored workspace can't be read${why}, so the example workspace is shown ` +
      "and nothing is written over the stored one. Once it can be read again, it comes back when Murmurel starts."
    );
  }
  const since = lastSavedAt === null ? "Murmurel started" : formatMessageTime(lastSavedAt);
  const { cause, remedy } = CAUSES[reason ?? "quota"];
  return `Changes aren't being saved. ${cause}, so what changed since ${since} will be lost when Murmurel closes. ${remedy}`;
}

/** What the host did to the stored workspace before this start; null when it did nothing. */
export function recoveryText(report: Pick<StorageReport, "restoredFrom" | "setAside">): string | null {
  const { restoredFrom, setAside } = report;
  const restored = restoredFrom === null ? "" : `put back its last good copy, from ${formatMessageTime(restoredFrom)}`;
  if (setAside !== null) {
    return (
      `The stored workspace was damaged. Murmurel set it aside as ${setAside} beside this app's local storage and ` +
      (restored ? `${restored}.` : "started on the example workspace.")
    );
  }
  if (restored) return `The stored workspace was missing or empty, so Murmurel ${restored}.`;
  return null;
}

/**
 * Shown above the working pane's view while the latest write of the workspace
 * was refused; it goes by itself with the next write that goes through. Its
 * export is the workspace menu's. Stays mounted, so an export started here
 * can report its failure after the notice has gone. Below it, once, what the
 * host repaired before this start.
 */
export function SaveFailureNotice() {
  const status: SaveStatus = useSaveStatus();
  const currentState = useStateReader();
  const platform = usePlatform();
  const dialogs = useDialogSlot<ExportDialog>();
  const startExport = useExport(platform, dialogs);
  const [recovery, setRecovery] = useState(() => {
    const report = platform.storageHealth?.current();
    return report ? recoveryText(report) : null;
  });
  return (
    <>
      {!status.saved && (
        <div className="save-failure-notice" role="alert">
          <p>{saveFailureText(status.lastSavedAt, status.reason, status.holding)}</p>
          {/* What is shown while holding is the example, not the stored workspace. */}
          {!status.holding && (
            <button type="button" className="btn-danger sm" onClick={() => startExport(currentState())}>
              Export configuration…
            </button>
          )}
        </div>
      )}
      {recovery && (
        <div className="storage-recovery-notice" role="status">
          <p>{recovery}</p>
          <button type="button" className="btn-ghost sm" onClick={() => setRecovery(null)}>
            Dismiss
          </button>
        </div>
      )}
      {dialogs.current && <ExportErrorDialog message={dialogs.current.message} onDismiss={() => dialogs.close()} />}
    </>
  );
}
