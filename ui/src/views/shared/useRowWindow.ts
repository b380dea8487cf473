import {
  defaultRangeExtractor,
  elementScroll,
  observeElementRect,
  useVirtualizer,
  type Range,
  type Rect,
  type Virtualizer,
  type VirtualizerOptions,
} from "@tanstack/react-virtual";
import {
  useCallback,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type FocusEvent,
  type KeyboardEvent,
  type RefCallback,
} from "react";
import { flushSync } from "react-dom";

/** Lists shorter than this render every row: there is nothing to gain from windowing them. */
export const WINDOW_FROM = 200;

// Rows drawn beyond each edge of the view, so a short scroll shows rows
// already laid out, and Tab and the arrow keys find the next row in the document.
const OVERSCAN = 8;

/** Marks a row's box with its index in the whole list; the virtualizer reads it back when measuring. */
const INDEX_ATTRIBUTE = "data-index";

type Window = Virtualizer<HTMLElement, HTMLElement>;

/** A row's lasting identity. */
export type RowKey = string | number;

export interface RowWindowOptions {
  count: number;
  /** Lists with fewer rows than this draw every row in the plain flow. */
  windowFrom?: number;
  /**
   * A row's height in pixels before it is measured, or a function giving it
   * by index (kept while the rows are: a new function works out every place again).
   */
  estimateSize: number | ((index: number) => number);
  /** A row's lasting identity (kept while the rows are); by default its index. */
  getKey?: (index: number) => RowKey;
  /** The list's gap between rows, in pixels. */
  gap?: number;
  /**
   * The element that scrolls the list: the list itself (capped by the style
   * sheet or, once windowed, by `maxHeight`), or the nearest box around it
   * matching a selector.
   */
  scroller: "list" | { closest: string };
  /** The list's greatest height while windowed, for a list that scrolls itself. */
  maxHeight?: string;
  /** Whether rows state their place in the whole list; only list items and options may. */
  announce?: boolean;
  /** Whether the arrow keys, Home and End move the focus between rows (to the control named like the one left). */
  moveByKeys?: boolean;
  /** Indexes of rows that stay drawn wherever the list is scrolled, besides the focused one. */
  keep?: readonly number[];
  /** Draw the rows that fill the view at the far end, for a list about to be taken there. */
  keepEnd?: boolean;
  /** Start scrolled to the far end, so the first render already draws the last rows. */
  startAtEnd?: boolean;
  /** Told after each time the window itself moves the scroll position. */
  onOwnScroll?: () => void;
  /**
   * Shared by lists shown one in place of another in the same box: each
   * starts from the box's size and its offset there as the last one measured them.
   */
  viewportName?: string;
}

export interface ShownRow {
  index: number;
  key: RowKey;
  /** Props for the row element: position, size and place in the whole list. */
  props: {
    "data-index": number;
    "aria-setsize"?: number;
    "aria-posinset"?: number;
    ref?: RefCallback<HTMLElement>;
    style?: CSSProperties;
  };
}

function rowOf(element: Element | null): HTMLElement | null {
  return element?.closest<HTMLElement>(`[${INDEX_ATTRIBUTE}]`) ?? null;
}

function controlsOf(row: Element): HTMLElement[] {
  return Array.from(row.querySelectorAll<HTMLElement>("button:not([disabled])"));
}

const indexKey = (index: number): RowKey => index;

/** Before the scroller has a size (no layout yet, as in a test document), it is taken to be as tall as the window. */
function observeRectOrWindow(instance: Window, report: (rect: Rect) => void) {
  return observeElementRect(instance, (rect) =>
    report(rect.height > 0 ? rect : { width: rect.width, height: instance.targetWindow?.innerHeight ?? 0 }),
  );
}

/** What a window last measured of the box it scrolls in: its size and the list's offset inside it. */
interface Viewport {
  rect: Rect;
  margin: number;
}

/**
 * The last viewport measured by the lists of each `viewportName`. A list shown
 * in place of another (the next conversation) starts from it, so that its
 * first render draws the rows in view, where it would otherwise draw none,
 * measure the box and render again.
 */
const lastViewports = new Map<string, Viewport>();

function viewportNamed(name: string): Viewport {
  let viewport = lastViewports.get(name);
  if (!viewport) {
    viewport = { rect: { width: 0, height: 0 }, margin: 0 };
    lastViewports.set(name, viewport);
  }
  return viewport;
}

/**
 * A row's height to the fraction of a pixel, as the browser lays it out: the
 * library's own measure rounds it, which would set each following row off
 * from where the plain flow puts it. A re-render without a resize keeps the
 * size already known, so drawing never forces a layout.
 */
function measureExactly(element: HTMLElement, entry: ResizeObserverEntry | undefined, instance: Window) {
  const box = entry?.borderBoxSize?.[0];
  if (box) return box.blockSize;
  if (!entry) {
    const known = instance.itemSizeCache.get(instance.options.getItemKey(instance.indexFromElement(element)));
    if (known !== undefined) return known;
  }
  return element.getBoundingClientRect().height;
}

/** The rows at the end of the list that fill `height` by their known or guessed sizes, as indexes. */
function lastIndexesFilling(instance: Window, height: number): number[] {
  const { count, getItemKey, estimateSize } = instance.options;
  const indexes: number[] = [];
  let filled = 0;
  for (let index = count - 1; index >= 0 && filled <= height; index--) {
    indexes.push(index);
    filled += instance.itemSizeCache.get(getItemKey(index)) ?? estimateSize(index);
  }
  return indexes;
}

/**
 * The rows of a long list that are in and near the view, placed inside a list
 * element as tall as all rows together and measured as drawn; short lists get
 * every row in the plain flow. Every row carries its index in the whole list
 * (and, when announced, its place: aria-posinset/aria-setsize), so assistive
 * technology still hears the full length. The focused row and those in `keep`
 * stay drawn wherever the list is scrolled; `focusRow` draws a row first if
 * needed, so keys can reach rows not yet drawn.
 */
export function useRowWindow({
  count,
  windowFrom = WINDOW_FROM,
  estimateSize,
  getKey = indexKey,
  gap = 0,
  scroller,
  maxHeight,
  announce = true,
  moveByKeys = true,
  keep,
  keepEnd = false,
  startAtEnd = false,
  onOwnScroll,
  viewportName,
}: RowWindowOptions) {
  const windowed = count >= windowFrom;
  // The list element, as state for the effects that follow it and as a ref
  // for the virtualizer, which looks for its scrolling element after the
  // very first commit rather than the render after.
  const [list, setList] = useState<HTMLElement | null>(null);
  const listRef = useRef<HTMLElement | null>(null);
  const attachList = useCallback((element: HTMLElement | null) => {
    listRef.current = element;
    setList(element);
  }, []);
  const [scrollMargin, setScrollMargin] = useState(() => (viewportName === undefined ? 0 : viewportNamed(viewportName).margin));
  // The focused row by key, so it stays the same row when rows are added;
  // read when the drawn range changes, which a focus move alone does not.
  const focused = useRef<{ key: RowKey; index: number } | null>(null);
  const [focusTarget, setFocusTarget] = useState<number | null>(null);

  const selector = scroller === "list" ? null : scroller.closest;
  const scrollElementOf = useCallback(
    (element: HTMLElement | null) => (selector === null ? element : (element?.parentElement?.closest<HTMLElement>(selector) ?? null)),
    [selector],
  );

  const estimate = typeof estimateSize === "number" ? estimateSize : null;
  const estimateFixed = useCallback(() => estimate ?? 0, [estimate]);

  const reportOwnScroll = useRef(onOwnScroll);
  reportOwnScroll.current = onOwnScroll;
  const scrollToFn = useCallback<VirtualizerOptions<HTMLElement, HTMLElement>["scrollToFn"]>((offset, options, owner) => {
    elementScroll(offset, options, owner);
    reportOwnScroll.current?.();
  }, []);

  const observeRect = useCallback(
    (instance: Window, report: (rect: Rect) => void) =>
      observeRectOrWindow(instance, (rect) => {
        if (viewportName !== undefined) viewportNamed(viewportName).rect = rect;
        report(rect);
      }),
    [viewportName],
  );

  const instance = useRef<Window | null>(null);
  const rangeExtractor = useCallback(
    (range: Range) => {
      const indexes = new Set(defaultRangeExtractor(range));
      for (const index of keep ?? []) if (index >= 0 && index < range.count) indexes.add(index);
      if (focusTarget !== null && focusTarget < range.count) indexes.add(focusTarget);
      const focus = focused.current;
      if (focus) {
        const index =
          focus.index < range.count && getKey(focus.index) === focus.key ? focus.index : findIndex(range.count, getKey, focus.key);
        if (index >= 0) indexes.add(index);
      }
      if (keepEnd && instance.current) {
        const height = instance.current.scrollElement?.clientHeight || window.innerHeight;
        for (const index of lastIndexesFilling(instance.current, height)) indexes.add(index);
      }
      return [...indexes].sort((a, b) => a - b);
    },
    [keep, focusTarget, keepEnd, getKey],
  );

  const virtualizer = useVirtualizer<HTMLElement, HTMLElement>({
    count,
    enabled: windowed,
    getScrollElement: () => scrollElementOf(listRef.current),
    estimateSize: estimate === null ? (estimateSize as (index: number) => number) : estimateFixed,
    getItemKey: getKey,
    gap,
    overscan: OVERSCAN,
    scrollMargin,
    rangeExtractor,
    observeElementRect: observeRect,
    ...(viewportName === undefined ? {} : { initialRect: viewportNamed(viewportName).rect }),
    measureElement: measureExactly,
    scrollToFn,
    ...(startAtEnd ? { initialOffset: Number.MAX_SAFE_INTEGER } : {}),
  });
  instance.current = virtualizer;

  // Where the list starts inside a scrolling box that holds more than the
  // list; what comes before it (a bar, other sections, padding) may change
  // size. The list's own size never moves its start.
  useLayoutEffect(() => {
    const scrollElement = scrollElementOf(list);
    if (!windowed || !list || !scrollElement || scrollElement === list) return;
    const measure = () => {
      const offset = list.getBoundingClientRect().top - scrollElement.getBoundingClientRect().top + scrollElement.scrollTop;
      const margin = Math.round(offset);
      if (viewportName !== undefined) viewportNamed(viewportName).margin = margin;
      setScrollMargin(margin);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    for (const child of Array.from(scrollElement.children)) if (child !== list) observer.observe(child);
    return () => observer.disconnect();
  }, [windowed, list, scrollElementOf, viewportName]);

  /** Scrolls row `index` into view, drawing it first when it is out of the drawn window. */
  const scrollToRow = (index: number) => {
    if (windowed) virtualizer.scrollToIndex(index, { align: "auto" });
    else list?.querySelector<HTMLElement>(`[${INDEX_ATTRIBUTE}="${index}"]`)?.scrollIntoView?.({ block: "nearest" });
  };

  /**
   * Moves the focus into row `index`, drawing it first when it is out of the
   * drawn window; `pick` chooses the element inside the row's box to focus.
   * Focusing scrolls it into view.
   */
  const focusRow = (index: number, pick: (row: HTMLElement) => HTMLElement | null | undefined) => {
    const rowBox = () => list?.querySelector<HTMLElement>(`[${INDEX_ATTRIBUTE}="${index}"]`) ?? null;
    if (!rowBox()) flushSync(() => setFocusTarget(index));
    const row = rowBox();
    if (row) pick(row)?.focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || count === 0) return;
    const row = rowOf(event.target as Element);
    if (!row) return;
    const index = Number(row.dataset.index);
    const targets: Record<string, number> = {
      ArrowDown: Math.min(index + 1, count - 1),
      ArrowUp: Math.max(index - 1, 0),
      Home: 0,
      End: count - 1,
    };
    const next = targets[event.key];
    if (next === undefined) return;
    event.preventDefault();
    const name = (event.target as HTMLElement).textContent ?? "";
    focusRow(next, (target) => {
      const controls = controlsOf(target);
      return controls.find((item) => item.textContent === name) ?? controls[0];
    });
  };

  const onFocus = (event: FocusEvent<HTMLElement>) => {
    const row = rowOf(event.target);
    const index = row ? Number(row.dataset.index) : -1;
    focused.current = index >= 0 && index < count ? { key: getKey(index), index } : null;
    if (focusTarget !== null) setFocusTarget(null);
  };

  const onBlur = (event: FocusEvent<HTMLElement>) => {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) focused.current = null;
  };

  const place = (index: number) =>
    announce ? { [INDEX_ATTRIBUTE]: index, "aria-setsize": count, "aria-posinset": index + 1 } : { [INDEX_ATTRIBUTE]: index };

  let rows: ShownRow[];
  if (!windowed) {
    rows = Array.from({ length: count }, (_, index) => ({ index, key: getKey(index), props: place(index) }));
  } else {
    rows = virtualizer.getVirtualItems().map((item) => ({
      index: item.index,
      key: getKey(item.index),
      props: {
        ...place(item.index),
        ref: virtualizer.measureElement,
        style: { position: "absolute", top: item.start - scrollMargin, left: 0, width: "100%" },
      },
    }));
  }

  const listStyle: CSSProperties | undefined = windowed
    ? {
        position: "relative",
        height: virtualizer.getTotalSize(),
        flexShrink: 0,
        ...(maxHeight ? { maxHeight, overflowY: "auto" } : {}),
      }
    : undefined;

  // A list that scrolls itself is capped in height, so absolutely placed rows
  // alone would end its scrolling at the last row drawn; an empty element at
  // the far end gives it the full length.
  const spacerStyle: CSSProperties | null =
    windowed && scroller === "list"
      ? { position: "absolute", top: Math.max(0, virtualizer.getTotalSize() - 1), left: 0, width: 1, height: 1 }
      : null;

  return {
    windowed,
    /** The number of rows in the whole list, drawn or not. */
    count,
    rows,
    spacerStyle,
    focusRow,
    scrollToRow,
    listProps: { ref: attachList, style: listStyle, onFocus, onBlur, ...(moveByKeys ? { onKeyDown } : {}) },
  };
}

function findIndex(count: number, getKey: (index: number) => RowKey, key: RowKey): number {
  for (let index = 0; index < count; index++) if (getKey(index) === key) return index;
  return -1;
}
