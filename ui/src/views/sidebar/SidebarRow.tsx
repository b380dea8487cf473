import type { ReactNode } from "react";
import type { ShownRow } from "../shared/useRowWindow";

export interface SidebarRowProps {
  /** The row's style role: `shortcut-item`, `channel-item` or `dm-item`. */
  kind: string;
  active?: boolean;
  /** The accessible name, when the row's text alone would not give a clean one. */
  label?: string;
  /** The row's place in a windowed list of rows (see `useRowWindow`). */
  place?: ShownRow["props"];
  onPress(): void;
  children: ReactNode;
}

/** One full-width pressable row of the sidebar's list; the selected one is `active`. */
export function SidebarRow({ kind, active = false, label, place, onPress, children }: SidebarRowProps) {
  return (
    <button
      type="button"
      className={active ? `${kind} active` : kind}
      aria-current={active ? "true" : undefined}
      aria-label={label || undefined}
      onClick={onPress}
      {...place}
    >
      {children}
    </button>
  );
}
