// The line icon set: a 24-unit square, 2-unit round strokes, no fill, drawn in
// the current text colour. Icons are decorative; the control holding one names it.
import type { ReactNode } from "react";

export interface IconProps {
  size?: number;
}

function LineIcon({ size = 20, children }: IconProps & { children: ReactNode }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {children}
    </svg>
  );
}

export function IconHome({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M3 10.5 12 3l9 7.5" />
      <path d="M5 9v11a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1V9" />
      <path d="M10 21v-6h4v6" />
    </LineIcon>
  );
}

export function IconMessage({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M21 15a2 2 0 0 1-2 2H8l-5 4V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2z" />
    </LineIcon>
  );
}

export function IconBell({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M18 8.5a6 6 0 0 0-12 0c0 6.5-3 8.5-3 8.5h18s-3-2-3-8.5" />
      <path d="M13.7 21a2 2 0 0 1-3.4 0" />
    </LineIcon>
  );
}

export function IconBookmark({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M19 21l-7-5-7 5V5a2 2 0 0 1 2-2h10a2 2 0 0 1 2 2z" />
    </LineIcon>
  );
}

/** The one filled icon: three dots in a row. */
export function IconDots({ size = 20 }: IconProps) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="currentColor" stroke="none" aria-hidden="true" focusable="false">
      <circle cx="5" cy="12" r="1.6" />
      <circle cx="12" cy="12" r="1.6" />
      <circle cx="19" cy="12" r="1.6" />
    </svg>
  );
}

export function IconChevronLeft({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M15 18l-6-6 6-6" />
    </LineIcon>
  );
}

export function IconChevronRight({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M9 18l6-6-6-6" />
    </LineIcon>
  );
}

export function IconChevronDown({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M6 9l6 6 6-6" />
    </LineIcon>
  );
}

export function IconHistory({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M3.5 12a8.5 8.5 0 1 0 2.5-6L3.5 8.5" />
      <path d="M3.5 3.5v5h5" />
      <path d="M12 7.5V12l3 2" />
    </LineIcon>
  );
}

export function IconSearch({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <circle cx="11" cy="11" r="7" />
      <path d="M20 20l-4-4" />
    </LineIcon>
  );
}

export function IconHelp({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <circle cx="12" cy="12" r="9.5" />
      <path d="M9.2 9.2a2.9 2.9 0 0 1 5.6 1c0 1.9-2.8 2.6-2.8 2.6" />
      <path d="M12 17h.01" />
    </LineIcon>
  );
}

// The pen shared by the compose and edit icons; only their squares differ.
const PEN = "M18.5 2.5a2.12 2.12 0 0 1 3 3L12 15l-4 1 1-4z";

export function IconCompose({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M11 4H5a2 2 0 0 0-2 2v13a2 2 0 0 0 2 2h13a2 2 0 0 0 2-2v-6" />
      <path d={PEN} />
    </LineIcon>
  );
}

export function IconEdit({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M10 5H4a2 2 0 0 0-2 2v13a2 2 0 0 0 2 2h13a2 2 0 0 0 2-2v-6" />
      <path d={PEN} />
    </LineIcon>
  );
}

export function IconHash({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M4 9h16M4 15h16M10 3L8 21M16 3l-2 18" />
    </LineIcon>
  );
}

export function IconLock({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <rect x="5" y="11" width="14" height="10" rx="2" />
      <path d="M8 11V7a4 4 0 0 1 8 0v4" />
    </LineIcon>
  );
}

export function IconStar({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M12 3l2.47 6.4 6.85.37-5.33 4.33 1.77 6.63L12 17l-5.76 3.73 1.77-6.63-5.33-4.33 6.85-.37z" />
    </LineIcon>
  );
}

export function IconHeadphones({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M3 18v-6a9 9 0 0 1 18 0v6" />
      <path d="M21 19a2 2 0 0 1-2 2h-1a2 2 0 0 1-2-2v-3a2 2 0 0 1 2-2h3z" />
      <path d="M3 19a2 2 0 0 0 2 2h1a2 2 0 0 0 2-2v-3a2 2 0 0 0-2-2H3z" />
    </LineIcon>
  );
}

export function IconPin({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M8 3h8" />
      <path d="M9.5 3v5.5L6 13v2h12v-2l-3.5-4.5V3" />
      <path d="M12 15v6" />
    </LineIcon>
  );
}

export function IconPaperclip({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M21 11.5l-8.6 8.6a5 5 0 0 1-7.1-7.1l8.6-8.6a3.3 3.3 0 0 1 4.7 4.7l-8.6 8.6a1.7 1.7 0 0 1-2.4-2.4l8-8" />
    </LineIcon>
  );
}

export function IconPlus({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M12 5v14M5 12h14" />
    </LineIcon>
  );
}

export function IconSmile({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <circle cx="12" cy="12" r="9.5" />
      <path d="M8 14s1.5 2 4 2 4-2 4-2" />
      <path d="M9 9.5h.01M15 9.5h.01" />
    </LineIcon>
  );
}

export function IconVideo({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <rect x="2" y="6" width="14" height="12" rx="2" />
      <path d="M16 10.5l6-4v11l-6-4z" />
    </LineIcon>
  );
}

export function IconMic({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <rect x="9" y="2" width="6" height="12" rx="3" />
      <path d="M19 10.5v1a7 7 0 0 1-14 0v-1" />
      <path d="M12 18.5V22M8 22h8" />
    </LineIcon>
  );
}

export function IconSend({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M22 2L11 13" />
      <path d="M22 2l-7 20-4-9-9-4z" />
    </LineIcon>
  );
}

export function IconShortcuts({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <rect x="3" y="3" width="18" height="18" rx="4" />
      <path d="M9.5 16.5l5-9" />
    </LineIcon>
  );
}

export function IconThreads({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M15 10a2 2 0 0 1-2 2H7l-4 3V4a2 2 0 0 1 2-2h8a2 2 0 0 1 2 2z" />
      <path d="M18 8h1a2 2 0 0 1 2 2v11l-4-3h-6a2 2 0 0 1-2-2v-1" />
    </LineIcon>
  );
}

export function IconBook({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M4 19.5A2.5 2.5 0 0 1 6.5 17H20" />
      <path d="M6.5 2H20v20H6.5A2.5 2.5 0 0 1 4 19.5v-15A2.5 2.5 0 0 1 6.5 2z" />
    </LineIcon>
  );
}

export function IconFile({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8z" />
      <path d="M14 2v6h6" />
      <path d="M8 13h8M8 17h8" />
    </LineIcon>
  );
}

export function IconGear({ size }: IconProps) {
  return (
    <LineIcon size={size}>
      <path d="M19.07 9.81l2.34.28v3.82l-2.34.28-.52 1.26L20 17.3 17.3 20l-1.85-1.45-1.26.52-.28 2.34h-3.82l-.28-2.34-1.26-.52L6.7 20 4 17.3l1.45-1.85-.52-1.26-2.34-.28v-3.82l2.34-.28.52-1.26L4 6.7 6.7 4l1.85 1.45 1.26-.52.28-2.34h3.82l.28 2.34 1.26.52L17.3 4 20 6.7l-1.45 1.85z" />
      <circle cx="12" cy="12" r="3" />
    </LineIcon>
  );
}
