import { Modal } from "../shared/Modal";

/** Tells why a chosen file could not be imported; every way of closing dismisses it. */
export function ImportErrorDialog({ message, onDismiss }: { message: string; onDismiss(): void }) {
  return (
    <Modal title="Couldn't import" onClose={onDismiss}>
      <p className="import-lead">{message}</p>
      <div className="form-actions">
        <button type="button" className="btn-primary" onClick={onDismiss} autoFocus>
          OK
        </button>
      </div>
    </Modal>
  );
}
