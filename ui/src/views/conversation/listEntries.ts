// The message area as one flat list of entries (the intro, day dividers and
// message rows), which the windowed list draws a few at a time.
import { messageText, reactionsOf, type ShownMessage } from "../../store/records";
import type { ListItem, MessageBlock } from "./blocks";

export type ListEntry =
  | { kind: "intro"; key: string }
  | { kind: "divider"; key: string; label: string }
  /**
   * `position`: the message's place in the whole conversation, from 1;
   * `size`: its row's height in pixels before it is drawn (see `estimateEntrySize`).
   */
  | { kind: "message"; key: string; message: ShownMessage; position: number; size: number };

type MessageEntry = Extract<ListEntry, { kind: "message" }>;

/** The intro's key: no row id or divider key can be the same text. */
export const INTRO_KEY = "intro";

/** Entries by the items they were made from, so that showing a conversation again reuses them. */
const entriesByItems = new WeakMap<readonly ListItem[], ListEntry[]>();
/**
 * The rows of each block: a change makes a new block only where it falls, so
 * a send in a long conversation makes the rows of one block, not of all.
 */
const entriesByBlock = new WeakMap<MessageBlock, ListEntry[]>();

/** The intro first, then every divider and message row of `items` in order; a message's key is its row id. */
export function listEntries(items: readonly ListItem[]): ListEntry[] {
  const known = entriesByItems.get(items);
  if (known) return known;
  const entries: ListEntry[] = [{ kind: "intro", key: INTRO_KEY }];
  // Indexed loops, here and in the list model: they run over every message
  // when a conversation is first shown, before the engine has optimised this
  // code, and WebKit's first tiers run array callbacks and iterators
  // markedly slower than a plain loop.
  for (let i = 0; i < items.length; i++) {
    const item = items[i];
    if (item.kind === "divider") {
      entries.push(item);
      continue;
    }
    const rows = blockEntries(item.block);
    for (let k = 0; k < rows.length; k++) entries.push(rows[k]);
  }
  entriesByItems.set(items, entries);
  return entries;
}

function blockEntries(block: MessageBlock): ListEntry[] {
  let entries = entriesByBlock.get(block);
  if (!entries) {
    const { messages, rowIds, start } = block;
    entries = [];
    for (let i = 0; i < messages.length; i++) entries.push(messageEntry(rowIds[i], messages[i], start + i + 1));
    entriesByBlock.set(block, entries);
  }
  return entries;
}

/**
 * Heights as drawn: the author line and one line of text, each further text
 * line, the reactions row, a day divider. The style sheet sets these rows'
 * line heights in whole pixels, so they hold whatever the font.
 */
const ROW_BASE = 53;
const TEXT_LINE = 22;
const REACTIONS_ROW = 30;
const DIVIDER = 30;
const INTRO = 110;
/** Characters of a line of text in a pane of usual width, for guessing how a long text wraps. */
const LINE_CHARS = 100;

/**
 * A message's row, with its height guessed once as the row is made: the
 * windowed list asks for the guess of every entry whenever their number
 * changes, and the rows of blocks a change did not touch are kept, guesses
 * and all.
 */
export function messageEntry(key: string, message: ShownMessage, position: number): MessageEntry {
  return { kind: "message", key, message, position, size: estimateMessageSize(message) };
}

/**
 * A guess at an entry's height before it is drawn; a drawn entry is measured.
 * The closer the guess, the less the rows move as unmeasured ones come into view.
 */
export function estimateEntrySize(entry: ListEntry): number {
  if (entry.kind === "intro") return INTRO;
  if (entry.kind === "divider") return DIVIDER;
  return entry.size;
}

function estimateMessageSize(message: ShownMessage): number {
  const text = messageText(message);
  let lines = 0;
  for (let start = 0; ;) {
    const end = text.indexOf("\n", start);
    lines += Math.max(1, Math.ceil(((end < 0 ? text.length : end) - start) / LINE_CHARS));
    if (end < 0) break;
    start = end + 1;
  }
  return ROW_BASE + (lines - 1) * TEXT_LINE + (hasMembers(reactionsOf(message)) ? REACTIONS_ROW : 0);
}

function hasMembers(record: object): boolean {
  for (const _ in record) return true;
  return false;
}
