import { defaultRangeExtractor, useVirtualizer, type Range } from "@tanstack/react-virtual";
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

/** Lists shorter than this render every row: there is nothing to gain from windowing them. */
export const WINDOW_FROM = 200;

// Rows drawn beyond each edge of the view, so Tab and the arrow keys always
// find the next row already in the document.
const OVERSCAN = 6;

export interface RowWindowOptions {
  count: number;
  /** A row's height in pixels before it is measured. */
  estimateSize: number;
  /** The list's gap between rows, in pixels. */
  gap: number;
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
}

export interface ShownRow {
  index: number;
  /** Props for the row element: position, size and place in the whole list. */
  props: {
    "data-index": number;
    "aria-setsize"?: number;
    "aria-posinset"?: number;
    ref?: RefCallback<HTMLElement>;
    style?: CSSProperties;
  };
}

/** Where focus should land after a key: the row, and the control named like the one left. */
interface FocusTarget {
  index: number;
  control: string;
}

function rowOf(element: Element | null): HTMLElement | null {
  return element?.closest<HTMLElement>("[data-index]") ?? null;
}

function controlsOf(row: Element): HTMLElement[] {
  return Array.from(row.querySelectorAll<HTMLElement>("button:not([disabled])"));
}

/**
 * The rows of a long list that are in view, positioned inside a list element
 * as tall as all rows together; short lists get every row in normal flow.
 * Every row states its place in the whole list (aria-posinset/aria-setsize),
 * so assistive technology still hears the full length. The focused row is
 * always kept, so scrolling never drops the focus, and the arrow keys, Home
 * and End move between rows, reaching rows not yet drawn.
 */
export function useRowWindow({ count, estimateSize, gap, scroller, maxHeight, announce = true }: RowWindowOptions) {
  const windowed = count >= WINDOW_FROM;
  const [list, setList] = useState<HTMLElement | null>(null);
  const [scrollMargin, setScrollMargin] = useState(0);
  const focusedIndex = useRef<number | null>(null);
  const [focusTarget, setFocusTarget] = useState<FocusTarget | null>(null);

  const scrollElement = scroller === "list" ? list : (list?.parentElement?.closest<HTMLElement>(scroller.closest) ?? null);

  // A row that holds the focus or is about to receive it stays drawn.
  const rangeExtractor = useCallback(
    (range: Range) => {
      const indexes = defaultRangeExtractor(range);
      const kept = focusTarget?.index ?? focusedIndex.current;
      if (kept === null || kept >= range.count || indexes.includes(kept)) return indexes;
      return [...indexes, kept].sort((a, b) => a - b);
    },
    [focusTarget],
  );

  const virtualizer = useVirtualizer({
    count,
    enabled: windowed,
    getScrollElement: () => scrollElement,
    estimateSize: () => estimateSize,
    gap,
    overscan: OVERSCAN,
    scrollMargin,
    rangeExtractor,
  });

  // Where the list starts inside a scrolling box that holds more than the
  // list; what comes before it (a bar, other sections) may change size.
  useLayoutEffect(() => {
    if (!windowed || !list || !scrollElement || scrollElement === list) return;
    const measure = () => {
      const offset = list.getBoundingClientRect().top - scrollElement.getBoundingClientRect().top + scrollElement.scrollTop;
      setScrollMargin(Math.round(offset));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    for (const child of Array.from(scrollElement.children)) observer.observe(child);
    return () => observer.disconnect();
  }, [windowed, list, scrollElement]);

  // Focus the row a key asked for once it is drawn; focusing scrolls it into view.
  useLayoutEffect(() => {
    if (!focusTarget || !list) return;
    const row = list.querySelector(`[data-index="${focusTarget.index}"]`);
    if (!row) return;
    const controls = controlsOf(row);
    const control = controls.find((item) => item.textContent === focusTarget.control) ?? controls[0];
    if (windowed) virtualizer.scrollToIndex(focusTarget.index, { align: "auto" });
    control?.focus();
    setFocusTarget(null);
  }, [focusTarget, list, windowed, virtualizer]);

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
    setFocusTarget({ index: next, control: (event.target as HTMLElement).textContent ?? "" });
  };

  const onFocus = (event: FocusEvent<HTMLElement>) => {
    const row = rowOf(event.target);
    focusedIndex.current = row ? Number(row.dataset.index) : null;
  };

  const onBlur = (event: FocusEvent<HTMLElement>) => {
    if (!list || !list.contains(event.relatedTarget as Node | null)) focusedIndex.current = null;
  };

  const place = (index: number) =>
    announce ? { "data-index": index, "aria-setsize": count, "aria-posinset": index + 1 } : { "data-index": index };

  let rows: ShownRow[];
  if (!windowed) {
    rows = Array.from({ length: count }, (_, index) => ({ index, props: place(index) }));
  } else {
    rows = virtualizer.getVirtualItems().map((item) => ({
      index: item.index,
      props: {
        ...place(item.index),
        ref: virtualizer.measureElement,
        style: {
          position: "absolute",
          top: 0,
          left: 0,
          width: "100%",
          transform: `translateY(${item.start - scrollMargin}px)`,
        },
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

  return { rows, spacerStyle, listProps: { ref: setList, style: listStyle, onKeyDown, onFocus, onBlur } };
}
