import {
  defaultRangeExtractor,
  elementScroll,
  observeElementRect,
  useVirtualizer,
  type Range,
  type Rect,
  type VirtualizerOptions,
  type Virtualizer,
} from "@tanstack/react-virtual";
import {
  memo,
  useCallback,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type FocusEvent,
  type KeyboardEvent,
  type ReactNode,
} from "react";
import { flushSync } from "react-dom";
import type { Identified } from "../../store/records";
import type { ListItem } from "./blocks";
import { estimateEntrySize, listEntries, type ListEntry } from "./listEntries";
import { messageAuthorId } from "../../store/records";
import { MessageRow, ROW_ATTRIBUTE, type RowActions } from "./MessageRow";

/**
 * Up to this many entries every one is drawn in the plain flow of the page:
 * cheap at that size, with no measuring, and the browser's find and
 * select-all then reach the whole conversation. Longer lists draw only the
 * entries in and near the view, each placed by the measured heights of those
 * before it.
 */
export const FULL_LIST_LIMIT = 500;

/** Entries drawn beyond each edge of the view, so a short scroll shows rows already laid out. */
const OVERSCAN = 8;

/** Marks an entry's box with its index in the list, as the virtualizer reads it back when measuring. */
const INDEX_ATTRIBUTE = "data-index";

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

/** Before the list has a size (no layout yet, as in a test document), it is taken to be as tall as the window. */
function observeRectOrWindow(instance: Virtualizer<HTMLDivElement, HTMLDivElement>, report: (rect: Rect) => void) {
  return observeElementRect(instance, (rect) =>
    report(rect.height > 0 ? rect : { width: rect.width, height: instance.targetWindow?.innerHeight ?? 0 }),
  );
}

/**
 * An entry's height to the fraction of a pixel, as the browser lays it out:
 * the library's own measure rounds it, which would set each following entry
 * off from where the plain flow of rows puts it. A re-render without a
 * resize keeps the size already known, so drawing never forces a layout.
 */
function measureExactly(element: HTMLDivElement, entry: ResizeObserverEntry | undefined, instance: Virtualizer<HTMLDivElement, HTMLDivElement>) {
  const box = entry?.borderBoxSize?.[0];
  if (box) return box.blockSize;
  if (!entry) {
    const known = instance.itemSizeCache.get(instance.options.getItemKey(instance.indexFromElement(element)));
    if (known !== undefined) return known;
  }
  return element.getBoundingClientRect().height;
}

/** Whether the list is scrolled to its very end (within a pixel, as positions round). */
function isAtEnd(element: HTMLElement): boolean {
  return element.scrollHeight - element.clientHeight - element.scrollTop <= 1;
}

/** The index of the nearest message entry before (`step` -1) or after (`step` 1) `from`, or -1. */
function nextMessageIndex(entries: readonly ListEntry[], from: number, step: 1 | -1): number {
  for (let index = from + step; index >= 0 && index < entries.length; index += step) {
    if (entries[index].kind === "message") return index;
  }
  return -1;
}

/** The entries at the end of the list that fill `height` by their known or guessed sizes, as indices. */
function lastIndicesFilling(virtualizer: Virtualizer<HTMLDivElement, HTMLDivElement>, entries: readonly ListEntry[], height: number) {
  const indices: number[] = [];
  let filled = 0;
  for (let index = entries.length - 1; index >= 0 && filled <= height; index--) {
    indices.push(index);
    filled += virtualizer.itemSizeCache.get(entries[index].key) ?? estimateEntrySize(entries[index]);
  }
  return indices;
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
  const windowed = entries.length > FULL_LIST_LIMIT;
  const scroller = useRef<HTMLDivElement>(null);

  // The list is taken to the end in the commits that follow a change of
  // count (measuring the rows drawn at the end makes more), until the frame
  // after the change, by when the virtualizer has read the new position and
  // draws the end by itself; or until the list is scrolled away from the end
  // before that, which is the person's (or a script's) to decide.
  const [settledCount, setSettledCount] = useState<number | null>(null);
  const endPending = settledCount !== storedCount;

  // Keys of rows that stay drawn wherever the list is scrolled.
  const [focusedKey, setFocusedKey] = useState<string | null>(null);
  const [focusTarget, setFocusTarget] = useState<string | null>(null);
  const kept = useMemo(
    () => [focusedKey, focusTarget, editing, picker].filter((key): key is string => key !== null),
    [focusedKey, focusTarget, editing, picker],
  );

  // Where the entries start in the scrolled content: below the list's own padding.
  const [scrollMargin, setScrollMargin] = useState(0);
  const sizer = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const [list, start] = [scroller.current, sizer.current];
    if (list && start) setScrollMargin(start.getBoundingClientRect().top - list.getBoundingClientRect().top + list.scrollTop);
  }, []);

  // Where the list itself last put its scroll position while going to the end
  // for `count`: by its own move there, or by the virtualizer keeping the rows
  // in view in place as rows above them are measured. The list found anywhere
  // else was moved by a person or a script, even if the scroll event that says
  // so has not come yet.
  const placed = useRef<{ count: number; top: number } | null>(null);
  const scrollToFn = useCallback<VirtualizerOptions<HTMLDivElement, HTMLDivElement>["scrollToFn"]>((offset, options, owner) => {
    elementScroll(offset, options, owner);
    const element = scroller.current;
    if (element && placed.current) placed.current = { ...placed.current, top: element.scrollTop };
  }, []);

  const instance = useRef<Virtualizer<HTMLDivElement, HTMLDivElement> | null>(null);
  const virtualizer = useVirtualizer<HTMLDivElement, HTMLDivElement>({
    enabled: windowed,
    count: entries.length,
    getScrollElement: () => scroller.current,
    // Kept while the entries are, so that the virtualizer works out the
    // places of all entries again only when the list changes.
    estimateSize: useCallback((index: number) => estimateEntrySize(entries[index]), [entries]),
    getItemKey: useCallback((index: number) => entries[index].key, [entries]),
    observeElementRect: observeRectOrWindow,
    measureElement: measureExactly,
    scrollToFn,
    // Drawn from the end from the first render on.
    initialOffset: Number.MAX_SAFE_INTEGER,
    overscan: OVERSCAN,
    scrollMargin,
    rangeExtractor: useCallback(
      (range: Range) => {
        const indices = new Set(defaultRangeExtractor(range));
        for (const key of kept) {
          const index = entries.findIndex((entry) => entry.key === key);
          if (index >= 0) indices.add(index);
        }
        if (endPending) {
          const height = scroller.current?.clientHeight || window.innerHeight;
          for (const index of lastIndicesFilling(instance.current!, entries, height)) indices.add(index);
        }
        return [...indices].sort((a, b) => a - b);
      },
      [kept, entries, endPending],
    ),
  });
  instance.current = virtualizer;

  // The count at which the list was last scrolled away from the end. Kept
  // apart from the state, which renders later: rows measured in the same
  // frame as the scroll commit before it, and must not take the list back.
  const leftAt = useRef<number | null>(null);
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!endPending || leftAt.current === storedCount || !element) return;
    const mark = placed.current;
    // Moved since the list put it, and not by the end's own shrinking: left
    // before the scroll event could say so, which a commit can come ahead of.
    if (mark?.count === storedCount && Math.abs(element.scrollTop - mark.top) > 1 && !isAtEnd(element)) {
      leftAt.current = storedCount;
      return;
    }
    element.scrollTop = element.scrollHeight;
    placed.current = { count: storedCount, top: element.scrollTop };
  });
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!endPending || !element) return;
    const settle = () => setSettledCount(storedCount);
    const frame = requestAnimationFrame(settle);
    const leftEnd = () => {
      if (isAtEnd(element)) return;
      leftAt.current = storedCount;
      settle();
    };
    element.addEventListener("scroll", leftEnd, { passive: true });
    return () => {
      cancelAnimationFrame(frame);
      element.removeEventListener("scroll", leftEnd);
    };
  }, [endPending, storedCount]);

  const rowElement = (index: number) =>
    scroller.current?.querySelector<HTMLElement>(`[${INDEX_ATTRIBUTE}="${index}"] > [${ROW_ATTRIBUTE}]`) ?? null;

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
    const from = onRow ? Number(target.parentElement?.getAttribute(INDEX_ATTRIBUTE)) : entries.length;
    const next = nextMessageIndex(entries, from, event.key === "ArrowUp" ? -1 : 1);
    if (next < 0) return;
    event.preventDefault();
    if (!rowElement(next)) flushSync(() => setFocusTarget(entries[next].key));
    rowElement(next)?.focus();
  };

  // The row holding the keyboard focus stays drawn while it has it.
  const trackFocus = (event: FocusEvent<HTMLDivElement>) => {
    const box = (event.target as HTMLElement).closest(`[${INDEX_ATTRIBUTE}]`);
    const index = box ? Number(box.getAttribute(INDEX_ATTRIBUTE)) : -1;
    setFocusedKey(index >= 0 ? (entries[index]?.key ?? null) : null);
    setFocusTarget(null);
  };
  const dropFocus = (event: FocusEvent<HTMLDivElement>) => {
    if (!event.currentTarget.contains(event.relatedTarget)) setFocusedKey(null);
  };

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
    <div
      className="messages"
      ref={scroller}
      tabIndex={0}
      aria-label="Messages"
      onKeyDown={moveFocus}
      onFocus={trackFocus}
      onBlur={dropFocus}
    >
      {windowed ? (
        <div className="message-window windowed" ref={sizer} style={{ height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map(({ index, key, start }) => (
            <div
              key={key}
              className="message-entry"
              {...{ [INDEX_ATTRIBUTE]: index }}
              ref={virtualizer.measureElement}
              style={{ top: start - scrollMargin }}
            >
              {entry(index)}
            </div>
          ))}
        </div>
      ) : (
        <div className="message-window" ref={sizer}>
          {entries.map(({ key }, index) => (
            <div key={key} className="message-entry" {...{ [INDEX_ATTRIBUTE]: index }}>
              {entry(index)}
            </div>
          ))}
        </div>
      )}
    </div>
  );
});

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
  const { key, message } = entry;
  const authorId = messageAuthorId(message);
  return (
    <MessageRow
      message={message}
      rowId={key}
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
