import { memo, useCallback, useMemo, useRef, type KeyboardEvent, type ReactNode } from "react";
import type { Identified } from "../../store/records";
import { useRowWindow } from "../shared/useRowWindow";
import type { ListItem } from "./blocks";
import { estimateEntrySize, listEntries, type ListEntry } from "./listEntries";
import { messageAuthorId } from "../../store/records";
import { MessageCountContext, MessageRow, ROW_ATTRIBUTE, type RowActions } from "./MessageRow";
import { useStickToEnd } from "./useStickToEnd";

/**
 * Up to this many entries every one is drawn in the plain flow of the page:
 * cheap at that size, with no measuring, and the browser's find and
 * select-all then reach the whole conversation. Longer lists draw only the
 * entries in and near the view, each placed by the measured heights of those
 * before it. Above the other lists' limit (`WINDOW_FROM`) for the sake of
 * find and select-all.
 */
export const FULL_LIST_LIMIT = 500;

export interface MessageListProps {
  /** What stands above the first day divider. */
  intro: ReactNode;
  items: readonly ListItem[];
  /** Number of stored entries under the key: the list goes to its end whenever it changes. */
  storedCount: number;
  usersById: ReadonlyMap<string, Identified>;
  currentUserId: string;
  actions: RowActions;
  pointerRow: string | null;
  editing: string | null;
  picker: string | null;
}

/** The index of the nearest message entry before (`step` -1) or after (`step` 1) `from`, or -1. */
function nextMessageIndex(entries: readonly ListEntry[], from: number, step: 1 | -1): number {
  for (let index = from + step; index >= 0 && index < entries.length; index += step) {
    if (entries[index].kind === "message") return index;
  }
  return -1;
}

/**
 * The scrolling message area: the intro, day dividers and message rows, of
 * which only those in and near the view are drawn once the list is long. Each
 * drawn entry is measured, so rows keep the height their text gives them.
 * Rows that hold state of their own stay drawn while scrolled away: the one
 * with the keyboard focus, the one being edited and the one with the picker.
 *
 * Shown anew for each conversation; it scrolls to its very end when first
 * shown and whenever the number of stored entries changes, and otherwise
 * stays where the person put it.
 */
export const MessageList = memo(function MessageList({
  intro,
  items,
  storedCount,
  usersById,
  currentUserId,
  actions,
  pointerRow,
  editing,
  picker,
}: MessageListProps) {
  const entries = useMemo(() => listEntries(items), [items]);
  const scroller = useRef<HTMLDivElement>(null);
  const { endPending, notePlaced } = useStickToEnd(scroller, storedCount);

  // Rows that hold state of their own stay drawn wherever the list is scrolled.
  const keep = useMemo(
    () => [editing, picker].filter((key): key is string => key !== null).map((key) => entries.findIndex((entry) => entry.key === key)),
    [entries, editing, picker],
  );

  const rowWindow = useRowWindow({
    count: entries.length,
    windowFrom: FULL_LIST_LIMIT + 1,
    // Kept while the entries are, so that the places of all entries are
    // worked out again only when the list changes.
    estimateSize: useCallback((index: number) => estimateEntrySize(entries[index]), [entries]),
    getKey: useCallback((index: number) => entries[index].key, [entries]),
    scroller: { closest: ".messages" },
    announce: false,
    moveByKeys: false,
    keep,
    keepEnd: endPending,
    startAtEnd: true,
    onOwnScroll: notePlaced,
    viewportName: "messages",
  });

  const focusMessage = (index: number) =>
    rowWindow.focusRow(index, (box) => box.querySelector<HTMLElement>(`:scope > [${ROW_ATTRIBUTE}]`));

  // Arrow keys move the keyboard focus between rows (from the list itself,
  // Up enters at the newest message); Escape leaves a row for the list. A row
  // out of the drawn window is drawn first.
  const moveFocus = (event: KeyboardEvent<HTMLDivElement>) => {
    const list = event.currentTarget;
    const target = event.target as HTMLElement;
    const onRow = target.hasAttribute(ROW_ATTRIBUTE);
    if (target !== list && !onRow) return;
    if (event.key === "Escape" && onRow) {
      list.focus();
      return;
    }
    if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
    if (!onRow && event.key === "ArrowDown") return;
    const from = onRow ? Number(target.parentElement?.dataset.index) : entries.length;
    const next = nextMessageIndex(entries, from, event.key === "ArrowUp" ? -1 : 1);
    if (next < 0) return;
    event.preventDefault();
    focusMessage(next);
  };

  // Every row of a full list is in the document, where engines count places
  // themselves; a windowed list states each drawn row's place in the whole.
  const setSize = rowWindow.windowed ? lastMessagePosition(entries) : undefined;
  const entry = (index: number) => (
    <Entry
      entry={entries[index]}
      intro={intro}
      usersById={usersById}
      currentUserId={currentUserId}
      actions={actions}
      pointerRow={pointerRow}
      editing={editing}
      picker={picker}
    />
  );
  return (
    // One list item per message; the intro and the day labels stand in it as text.
    <div className="messages" ref={scroller} role="list" tabIndex={0} aria-label="Messages" onKeyDown={moveFocus}>
      <div className={rowWindow.windowed ? "message-window windowed" : "message-window"} role="none" {...rowWindow.listProps}>
        <MessageCountContext value={setSize}>
          {rowWindow.rows.map(({ index, key, props }) => (
            <div key={key} className="message-entry" role="none" {...props}>
              {entry(index)}
            </div>
          ))}
        </MessageCountContext>
      </div>
    </div>
  );
});

/** The place of the last message in the conversation: the number of messages. */
function lastMessagePosition(entries: readonly ListEntry[]): number {
  for (let index = entries.length - 1; index >= 0; index--) {
    const entry = entries[index];
    if (entry.kind === "message") return entry.position;
  }
  return 0;
}

interface EntryProps extends Omit<MessageListProps, "items" | "storedCount"> {
  entry: ListEntry;
}

function Entry({ entry, intro, usersById, currentUserId, actions, pointerRow, editing, picker }: EntryProps) {
  if (entry.kind === "intro") return intro;
  if (entry.kind === "divider") {
    return (
      <div className="day-divider">
        <span>{entry.label}</span>
      </div>
    );
  }
  const { key, message, position } = entry;
  const authorId = messageAuthorId(message);
  return (
    <MessageRow
      message={message}
      rowId={key}
      position={position}
      author={authorId === undefined ? undefined : usersById.get(authorId)}
      usersById={usersById}
      currentUserId={currentUserId}
      isPointerRow={key === pointerRow}
      isEditing={key === editing}
      isPickerOpen={key === picker}
      actions={actions}
    />
  );
}
