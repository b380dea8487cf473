// What the message list draws for one stored list: day dividers and blocks of
// rows. A send, an edit or a reaction replaces the list; rather than working
// everything out again over thousands of messages, the common cases (one
// message appended, a few records replaced in place) derive the new model
// from the previous one. The result is always the same as a fresh build.
import type { StoredMessage } from "../../store/model";
import { isMessageRecord, messageTs, type ShownMessage } from "../../store/records";
import { dayLabel, startOfDay } from "../shared/text";
import { BLOCK_SIZE, listItems, type ListItem, type MessageBlock } from "./blocks";
import { groupByDay } from "./groupByDay";
import { baseRowId, rowIds } from "./rowIds";

export interface ListModel {
  /** The stored list this model was made from. */
  list: readonly StoredMessage[];
  /** Row ids of the shown messages. */
  rowIds: readonly string[];
  items: readonly ListItem[];
  /** Number of shown messages. */
  total: number;
  /** Every entry of the list is a message record, so list and shown indices agree. */
  exact: boolean;
  /** Local midnight of the moment the day labels were worked out. */
  day: number;
  /** Label of the last day run, or null when there are no messages. */
  lastLabel: string | null;
}

/** Most records a change may replace and still be applied in place. */
const MAX_IN_PLACE = 8;

/** A model worked out from scratch; blocks that equal one of `previous` are carried over. */
export function buildListModel(list: readonly StoredMessage[], now: number, previous?: ListModel | null): ListModel {
  // An indexed loop rather than filter: this runs over every message when a conversation is first shown (see listEntries).
  const shown: ShownMessage[] = [];
  for (let i = 0; i < list.length; i++) {
    const message = list[i];
    if (isMessageRecord(message)) shown.push(message);
  }
  const ids = rowIds(shown);
  const runs = groupByDay(shown, now);
  return {
    list,
    rowIds: ids,
    items: listItems(runs, ids, previous?.items),
    total: shown.length,
    exact: shown.length === list.length,
    day: startOfDay(now),
    lastLabel: runs.length > 0 ? runs[runs.length - 1].label : null,
  };
}

function sameTime(a: StoredMessage, b: StoredMessage): boolean {
  const [ta, tb] = [messageTs(a), messageTs(b)];
  return ta === tb || (Number.isNaN(ta) && Number.isNaN(tb));
}

/** The model for `list` after one message was appended to `previous.list`, or null when that does not apply. */
function appended(previous: ListModel, list: readonly StoredMessage[], now: number): ListModel | null {
  const index = list.length - 1;
  const message = list[index];
  if (!isMessageRecord(message)) return null;
  const id = baseRowId(message, index);
  if (previous.rowIds.includes(id)) return null;
  const label = dayLabel(messageTs(message), now);
  const items = previous.items.slice();
  const last = items[items.length - 1];
  if (label === previous.lastLabel && last?.kind === "block" && last.block.messages.length < BLOCK_SIZE) {
    const block = last.block;
    items[items.length - 1] = {
      kind: "block",
      block: { ...block, messages: [...block.messages, message], rowIds: [...block.rowIds, id] },
    };
  } else {
    if (label !== previous.lastLabel) items.push({ kind: "divider", key: `day:${id}`, label });
    items.push({ kind: "block", block: { key: id, start: index, messages: [message], rowIds: [id] } });
  }
  return {
    ...previous,
    list,
    rowIds: [...previous.rowIds, id],
    items,
    total: list.length,
    lastLabel: label,
  };
}

/** The model for `list` when it replaces a few records of `previous.list` without moving them, or null. */
function replacedInPlace(previous: ListModel, list: readonly StoredMessage[]): ListModel | null {
  const old = previous.list;
  const changed: { index: number; message: ShownMessage }[] = [];
  for (let i = 0; i < list.length; i++) {
    if (list[i] === old[i]) continue;
    const [now, before] = [list[i], old[i]];
    // The row id and the day label must stay as they were.
    if (!isMessageRecord(now) || baseRowId(now, i) !== baseRowId(before, i) || !sameTime(now, before)) return null;
    changed.push({ index: i, message: now });
    if (changed.length > MAX_IN_PLACE) return null;
  }
  const items = previous.items.slice();
  for (const { index, message } of changed) {
    const at = items.findIndex(
      (item) => item.kind === "block" && index >= item.block.start && index < item.block.start + item.block.messages.length,
    );
    const block = (items[at] as { kind: "block"; block: MessageBlock }).block;
    const messages = block.messages.slice();
    messages[index - block.start] = message;
    items[at] = { kind: "block", block: { ...block, messages } };
  }
  return { ...previous, list, items };
}

/** The last model made for each stored list still in use, so that showing a conversation again costs nothing. */
const modelsByList = new WeakMap<readonly StoredMessage[], ListModel>();

/**
 * The model for `list` at the moment `now`: the one already made for that
 * very list on the same calendar day (labels only change with the date), or
 * derived from `previous` when the change is an append or an in-place
 * replacement made that day, else built afresh.
 */
export function nextListModel(previous: ListModel | null, list: readonly StoredMessage[], now: number): ListModel {
  const known = modelsByList.get(list);
  if (known && known.day === startOfDay(now)) return known;
  const next = deriveListModel(previous, list, now);
  modelsByList.set(list, next);
  return next;
}

function deriveListModel(previous: ListModel | null, list: readonly StoredMessage[], now: number): ListModel {
  if (previous && previous.list === list && previous.day === startOfDay(now)) return previous;
  if (previous && previous.exact && previous.day === startOfDay(now)) {
    const old = previous.list;
    let derived: ListModel | null = null;
    if (list.length === old.length + 1) {
      let i = 0;
      while (i < old.length && list[i] === old[i]) i++;
      if (i === old.length) derived = appended(previous, list, now);
    } else if (list.length === old.length) {
      derived = replacedInPlace(previous, list);
    }
    if (derived) return derived;
  }
  return buildListModel(list, now, previous);
}
