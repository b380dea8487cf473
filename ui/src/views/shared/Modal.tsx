import { useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { inertOutside } from "./inertOutside";

export interface ModalProps {
  title: ReactNode;
  onClose: () => void;
  children?: ReactNode;
  width?: number;
}

// Dialogs shown at once, by opening order: only the topmost answers Escape.
// The order is taken while rendering, where a dialog opened inside another
// comes after it (effects would run the other way round).
let openings = 0;
const openModals = new Set<number>();

/**
 * Names the job of a control that may be drawn anew while a dialog it opened
 * is shown; the dialog then gives the focus back to the control of that name.
 */
export const FOCUS_RETURN_ATTRIBUTE = "data-focus-return";

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/**
 * A modal dialog over a darkened window. It closes on its ✕ button, on Escape
 * anywhere in the window, and on a press that starts on the backdrop itself;
 * a press that starts inside the box never closes it.
 */
export function Modal({ title, onClose, children, width = 460 }: ModalProps) {
  const titleId = useId();
  const boxRef = useRef<HTMLDivElement>(null);
  const layerRef = useRef<HTMLDivElement>(null);
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;
  // Read while rendering, before a field inside the dialog takes the focus.
  const [returnFocusTo] = useState(() => document.activeElement);
  const [order] = useState(() => ++openings);

  // Listening starts in the commit that puts the dialog in the document: an
  // effect runs a moment later, and an Escape pressed as soon as the dialog
  // is seen would miss it.
  useLayoutEffect(() => {
    openModals.add(order);
    const onKeyDown = (event: globalThis.KeyboardEvent) => {
      // Escape while composing text cancels the composition, not the dialog.
      if (event.key !== "Escape" || event.isComposing) return;
      if (order !== Math.max(...openModals)) return;
      event.preventDefault();
      onCloseRef.current();
    };
    document.addEventListener("keydown", onKeyDown);
    // Released here, before the focus goes back (in a later effect's
    // cleanup) to a control that would otherwise still be inert.
    const release = layerRef.current ? inertOutside(layerRef.current, order) : () => {};
    return () => {
      release();
      document.removeEventListener("keydown", onKeyDown);
      openModals.delete(order);
    };
  }, [order]);

  useEffect(() => {
    // A caller that focused one of its fields keeps that focus.
    const box = boxRef.current;
    if (box && !box.contains(document.activeElement)) box.focus();
    return () => {
      if (!(returnFocusTo instanceof HTMLElement)) return;
      // A control drawn anew meanwhile (for another person, say) stands in for the one gone.
      const mark = returnFocusTo.getAttribute(FOCUS_RETURN_ATTRIBUTE);
      const target =
        returnFocusTo.isConnected || mark === null ? returnFocusTo : document.querySelector(`[${FOCUS_RETURN_ATTRIBUTE}="${mark}"]`);
      if (target instanceof HTMLElement && target.isConnected) target.focus();
    };
  }, [returnFocusTo]);

  // Tab and Shift+Tab cycle through the dialog's controls instead of leaving it.
  const keepTabInside = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "Tab" || !boxRef.current) return;
    const items = Array.from(boxRef.current.querySelectorAll<HTMLElement>(FOCUSABLE));
    if (items.length === 0) {
      event.preventDefault();
      return;
    }
    const first = items[0];
    const last = items[items.length - 1];
    const active = document.activeElement;
    if (event.shiftKey && (active === first || active === boxRef.current)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && active === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return createPortal(
    <div
      ref={layerRef}
      className="modal-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={boxRef}
        className="modal"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        style={{ width }}
        onKeyDown={keepTabInside}
      >
        <div className="modal-head">
          <h2 id={titleId}>{title}</h2>
          <button type="button" className="icon-btn" aria-label="Close" title="Close" onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="modal-body">{children}</div>
      </div>
    </div>,
    document.body,
  );
}
