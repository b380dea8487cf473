import { usePlatform } from "../../platform/PlatformProvider";
import { useSaveStatus, useStateReader } from "../../store/StoreProvider";
import { formatMessageTime } from "../shared/text";
import { ExportErrorDialog } from "../../dialogs/ExportErrorDialog";
import { useDialogSlot } from "../../dialogs/useDialogSlot";
import { useExport, type ExportDialog } from "../../transfer/useExport";

/** The notice's text: since the last successful write, or since start when there was none. */
export function saveFailureText(lastSavedAt: number | null): string {
  const since = lastSavedAt === null ? "Murmurel started" : formatMessageTime(lastSavedAt);
  return (
    "Changes aren't being saved. The workspace is too large for this app's local storage, " +
    `so what changed since ${since} will be lost when Murmurel closes. ` +
    "Remove a photo or the logo to make room, or export a copy."
  );
}

/**
 * Shown above the working pane's view while the latest write of the workspace
 * was refused; it goes by itself with the next write that goes through. Its
 * export is the workspace menu's. Stays mounted, so an export started here
 * can report its failure after the notice has gone.
 */
export function SaveFailureNotice() {
  const { saved, lastSavedAt } = useSaveStatus();
  const currentState = useStateReader();
  const dialogs = useDialogSlot<ExportDialog>();
  const startExport = useExport(usePlatform(), dialogs);
  return (
    <>
      {!saved && (
        <div className="save-failure-notice" role="alert">
          <p>{saveFailureText(lastSavedAt)}</p>
          <button type="button" className="btn-danger sm" onClick={() => startExport(currentState())}>
            Export configuration…
          </button>
        </div>
      )}
      {dialogs.current && <ExportErrorDialog message={dialogs.current.message} onDismiss={() => dialogs.close()} />}
    </>
  );
}
