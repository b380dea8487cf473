import { FailureDialog } from "./FailureDialog";

/** Tells why a chosen file could not be imported; every way of closing dismisses it. */
export function ImportErrorDialog({ message, onDismiss }: { message: string; onDismiss(): void }) {
  return <FailureDialog title="Couldn't import" message={message} onDismiss={onDismiss} />;
}
