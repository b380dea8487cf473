import { FailureDialog } from "./FailureDialog";

/** Tells why an export failed: the save dialog or the file write. */
export function ExportErrorDialog({ message, onDismiss }: { message: string; onDismiss(): void }) {
  return <FailureDialog title="Couldn't export" message={message} onDismiss={onDismiss} />;
}
