import type { ReactNode } from "react";

export interface SidebarRowProps {
  /** The row's style role: `shortcut-item`, `channel-item` or `dm-item`. */
  kind: string;
  active?: boolean;
  /** The accessible name, when the row's text alone would not give a clean one. */
  label?: string;
  onPress(): void;
  children: ReactNode;
}

/** One full-width pressable row of the sidebar's list; the selected one is `active`. */
export function SidebarRow({ kind, active = false, label, onPress, children }: SidebarRowProps) {
  return (
    <button
      type="button"
      className={active ? `${kind} active` : kind}
      aria-current={active ? "true" : undefined}
      aria-label={label || undefined}
      onClick={onPress}
    >
      {children}
    </button>
  );
}
