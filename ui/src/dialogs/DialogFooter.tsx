export interface DialogFooterProps {
  /** The error line; nothing is drawn while it is empty. */
  error?: string;
  onCancel: () => void;
  primaryLabel: string;
  /** Without a handler the primary button submits the form it sits in. */
  onPrimary?: () => void;
  primaryDisabled?: boolean;
}

/** The error line and the right-aligned Cancel / primary button row that ends every dialog here. */
export function DialogFooter({ error = "", onCancel, primaryLabel, onPrimary, primaryDisabled = false }: DialogFooterProps) {
  return (
    <>
      {error && (
        <div className="form-error" role="alert">
          {error}
        </div>
      )}
      <div className="form-actions">
        <button type="button" className="btn-ghost" onClick={onCancel}>
          Cancel
        </button>
        <button type={onPrimary ? "button" : "submit"} className="btn-primary" disabled={primaryDisabled} onClick={onPrimary}>
          {primaryLabel}
        </button>
      </div>
    </>
  );
}
