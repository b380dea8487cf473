// Text functions shared by the views. They take records that may come from an
// import, so every field is read as text only when it is text.
import type { StoredUser, UserStatus } from "../../store/model";
import { userText } from "../../store/records";

export const STATUS_LABELS: Readonly<Record<UserStatus, string>> = {
  active: "Active",
  away: "Away",
  dnd: "Do not disturb",
};

/** The value when it is text, else the empty text: for fields of records that may come from an import. */
export function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

// Initials count user-perceived characters, so a flag, an emoji with a skin
// tone or a letter with a combining accent is never cut in half. The
// segmenter is made on first use and asked only when it matters: below
// U+0300, where the combining marks begin, every code unit of a word (which
// holds no line break) is a character of its own, and most names are
// written there. Asking it costs far more than the slice, and a screen of
// avatars asks it once each.
let graphemes: Intl.Segmenter | null = null;
const FROM_U0300 = /[\u0300-\uffff]/;

function firstCharacters(word: string, count: number): string {
  // One more unit than is taken: it could be a mark joining the last one.
  if (!FROM_U0300.test(word.slice(0, count + 1))) return word.slice(0, count);
  graphemes ??= new Intl.Segmenter(undefined, { granularity: "grapheme" });
  let taken = "";
  let left = count;
  for (const { segment } of graphemes.segment(word)) {
    if (left-- === 0) break;
    taken += segment;
  }
  return taken;
}

/** One word: its first two characters; more: first of the first and of the last word; upper-cased. */
export function initialsOf(text: string): string {
  const words = textOf(text).trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "";
  const initials =
    words.length === 1 ? firstCharacters(words[0], 2) : firstCharacters(words[0], 1) + firstCharacters(words[words.length - 1], 1);
  return initials.toUpperCase();
}

/** The display name, or the handle when the display name is empty. */
export function userLabel(user: StoredUser | undefined): string {
  const displayName = userText(user, "displayName");
  return displayName !== "" ? displayName : userText(user, "name");
}

export function userListLabel(users: readonly StoredUser[]): string {
  return users.map(userLabel).join(", ");
}

const FORMATS = {
  time: { hour: "numeric", minute: "2-digit" },
  day: { month: "long", day: "numeric" },
} satisfies Record<string, Intl.DateTimeFormatOptions>;

// Formatters are costly to build and a message list asks for many labels,
// so each is built once per format and locale.
const formatters = new Map<string, Intl.DateTimeFormat>();

function formatter(locale: string | undefined, format: keyof typeof FORMATS): Intl.DateTimeFormat {
  const key = `${format}|${locale ?? ""}`;
  let built = formatters.get(key);
  if (!built) {
    built = new Intl.DateTimeFormat(locale, FORMATS[format]);
    formatters.set(key, built);
  }
  return built;
}

/** Hour and minute of the local time, in the locale's own pattern (3:05 PM, 15:05). */
export function formatMessageTime(ts: number, locale?: string): string {
  // An imported message may carry no usable time; Intl would throw on it.
  if (!isValidTime(ts)) return "";
  return formatter(locale, "time").format(ts);
}

function isValidTime(ts: unknown): ts is number {
  return typeof ts === "number" && !Number.isNaN(new Date(ts).getTime());
}

/** Local midnight starting the calendar day of `ts`, `days` days on (by the calendar, not by 24 hours). */
export function startOfDay(ts: number, days = 0): number {
  const date = new Date(ts);
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() + days).getTime();
}

function sameCalendarDate(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** "Today", "Yesterday", or month and day without a year, by local calendar dates. */
export function dayLabel(ts: number, now: number = Date.now(), locale?: string): string {
  if (!isValidTime(ts)) return "";
  const day = new Date(ts);
  const today = new Date(now);
  if (sameCalendarDate(day, today)) return "Today";
  // Step back by calendar date, not by 24 hours, so a clock change cannot shift it.
  const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
  if (sameCalendarDate(day, yesterday)) return "Yesterday";
  return formatter(locale, "day").format(day);
}
