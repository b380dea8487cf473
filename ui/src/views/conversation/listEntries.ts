// The message area as one flat list of entries (the intro, day dividers and
// message rows), which the windowed list draws a few at a time.
import { reactionsOf } from "../../store/records";
import type { ListItem } from "./blocks";
import { messageText, type ShownMessage } from "./messageFields";

export type ListEntry =
  | { kind: "intro"; key: string }
  | { kind: "divider"; key: string; label: string }
  | { kind: "message"; key: string; message: ShownMessage };

/** The intro's key: no row id or divider key can be the same text. */
export const INTRO_KEY = "intro";

/** Entries by the items they were made from, so that showing a conversation again reuses them. */
const entriesByItems = new WeakMap<readonly ListItem[], ListEntry[]>();

/** The intro first, then every divider and message row of `items` in order; a message's key is its row id. */
export function listEntries(items: readonly ListItem[]): ListEntry[] {
  const known = entriesByItems.get(items);
  if (known) return known;
  const entries: ListEntry[] = [{ kind: "intro", key: INTRO_KEY }];
  for (const item of items) {
    if (item.kind === "divider") {
      entries.push(item);
      continue;
    }
    const { messages, rowIds } = item.block;
    for (let i = 0; i < messages.length; i++) entries.push({ kind: "message", key: rowIds[i], message: messages[i] });
  }
  entriesByItems.set(items, entries);
  return entries;
}

/** Heights as drawn: the author line and one line of text, each further text line, the reactions row. */
const ROW_BASE = 52;
const TEXT_LINE = 22;
const REACTIONS_ROW = 30;
const DIVIDER = 40;
const INTRO = 110;
/** Characters of a line of text in a pane of usual width, for guessing how a long text wraps. */
const LINE_CHARS = 100;

/** Guesses by message record: the store never changes a record in place, so each is worked out once. */
const rowGuesses = new WeakMap<ShownMessage, number>();

/**
 * A guess at an entry's height before it is drawn; a drawn entry is measured.
 * The closer the guess, the less the rows move as unmeasured ones come into view.
 */
export function estimateEntrySize(entry: ListEntry): number {
  if (entry.kind === "intro") return INTRO;
  if (entry.kind === "divider") return DIVIDER;
  const known = rowGuesses.get(entry.message);
  if (known !== undefined) return known;
  const lines = messageText(entry.message)
    .split("\n")
    .reduce((sum, line) => sum + Math.max(1, Math.ceil(line.length / LINE_CHARS)), 0);
  const reactions = Object.keys(reactionsOf(entry.message)).length > 0 ? REACTIONS_ROW : 0;
  const guess = ROW_BASE + (lines - 1) * TEXT_LINE + reactions;
  rowGuesses.set(entry.message, guess);
  return guess;
}
