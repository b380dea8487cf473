import { Modal } from "../views/shared/Modal";

/** Tells why an import or export failed; every way of closing dismisses it. */
export function FailureDialog({ title, message, onDismiss }: { title: string; message: string; onDismiss(): void }) {
  return (
    <Modal title={title} onClose={onDismiss}>
      <p className="import-lead">{message}</p>
      <div className="form-actions">
        <button type="button" className="btn-primary" onClick={onDismiss} autoFocus>
          OK
        </button>
      </div>
    </Modal>
  );
}
