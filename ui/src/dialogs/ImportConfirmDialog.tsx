import type { ImportSummary } from "../transfer/importFile";
import { Modal } from "../views/shared/Modal";

export interface ImportConfirmDialogProps {
  summary: ImportSummary;
  onConfirm(): void;
  onCancel(): void;
}

/** Asks before a loaded file replaces the workspace; every way of closing cancels. */
export function ImportConfirmDialog({ summary, onConfirm, onCancel }: ImportConfirmDialogProps) {
  return (
    <Modal title="Load configuration?" onClose={onCancel}>
      <p className="import-lead">
        This replaces your current workspace with <strong>{summary.workspaceName}</strong>.
      </p>
      <ul className="import-summary">
        <li>
          <strong>{summary.users}</strong> users
        </li>
        <li>
          <strong>{summary.channels}</strong> channels
        </li>
        <li>
          <strong>{summary.groupDms}</strong> group DMs
        </li>
        <li>
          <strong>{summary.messages}</strong> messages
        </li>
      </ul>
      <p className="muted">Tip: export your current setup first if you want to keep it.</p>
      <div className="form-actions">
        <button type="button" className="btn-ghost" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="btn-primary" onClick={onConfirm}>
          Load configuration
        </button>
      </div>
    </Modal>
  );
}
