import { useCallback, useMemo, useState } from "react";

/** A dialog an owner shows, told apart by its kind. */
export interface DialogOf<K extends string> {
  kind: K;
}

/**
 * Where an owner's dialogs show: one at a time, so opening one replaces the
 * one on show. A flow that opens dialogs of its own kinds is handed the slot.
 */
export interface DialogSlot<D> {
  /** The dialog on show, of whatever kind the owner has. */
  readonly current: DialogOf<string> | null;
  open(dialog: D): void;
  /** Closes `dialog` if it is still the one on show; without one, closes whatever is. */
  close(dialog?: D): void;
}

/** The owner's dialog slot: which dialog is open, as one value. */
export function useDialogSlot<D extends DialogOf<string>>(): DialogSlot<D> & { readonly current: D | null } {
  const [current, setCurrent] = useState<D | null>(null);
  const open = useCallback((dialog: D) => setCurrent(dialog), []);
  const close = useCallback((dialog?: D) => setCurrent((shown) => (dialog === undefined || shown === dialog ? null : shown)), []);
  return useMemo(() => ({ current, open, close }), [current, open, close]);
}
