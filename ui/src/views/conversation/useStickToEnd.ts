import { useCallback, useLayoutEffect, useRef, useState, type RefObject } from "react";

/** Whether the element is scrolled to its very end (within a pixel, as positions round). */
export function isAtEnd(element: HTMLElement): boolean {
  return element.scrollHeight - element.clientHeight - element.scrollTop <= 1;
}

export interface StickToEnd {
  /** Whether the list is still being taken to its end for the current count. */
  endPending: boolean;
  /**
   * To be called after anything that scrolls the list on the list's own
   * behalf (a windowed list keeping its drawn rows in place as rows above are
   * measured), so that move is not taken as the person's.
   */
  notePlaced(): void;
}

/**
 * Keeps a scrolling list at its very end when it is first shown and whenever
 * `count` changes, and otherwise leaves it where the person put it (an edit or
 * a reaction keeps the count, so it keeps the place).
 *
 * After a change of count the list is taken to the end in every commit
 * (measuring the rows drawn at the end makes more), until the frame after the
 * change, by when a windowed list draws the end by itself; or until the list
 * is scrolled away from the end before that, which is the person's (or a
 * script's) to decide and holds.
 */
export function useStickToEnd(scroller: RefObject<HTMLElement | null>, count: number): StickToEnd {
  const [settledCount, setSettledCount] = useState<number | null>(null);
  const endPending = settledCount !== count;

  // Where the list itself last put its scroll position while going to the end
  // for `count`. Found anywhere else, it was moved by a person or a script,
  // even if the scroll event that says so has not come yet.
  const placed = useRef<{ count: number; top: number } | null>(null);
  const notePlaced = useCallback(() => {
    const element = scroller.current;
    if (element && placed.current) placed.current = { ...placed.current, top: element.scrollTop };
  }, [scroller]);

  // The count at which the list was last scrolled away from the end. Kept
  // apart from the state, which renders later: rows measured in the same
  // frame as the scroll commit before it, and must not take the list back.
  const leftAt = useRef<number | null>(null);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!endPending || leftAt.current === count || !element) return;
    const mark = placed.current;
    // Moved since the list put it, and not by the end's own shrinking: left
    // before the scroll event could say so, which a commit can come ahead of.
    if (mark?.count === count && Math.abs(element.scrollTop - mark.top) > 1 && !isAtEnd(element)) {
      leftAt.current = count;
      return;
    }
    element.scrollTop = element.scrollHeight;
    placed.current = { count, top: element.scrollTop };
  });

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!endPending || !element) return;
    const settle = () => setSettledCount(count);
    const frame = requestAnimationFrame(settle);
    const leftEnd = () => {
      if (isAtEnd(element)) return;
      leftAt.current = count;
      settle();
    };
    element.addEventListener("scroll", leftEnd, { passive: true });
    return () => {
      cancelAnimationFrame(frame);
      element.removeEventListener("scroll", leftEnd);
    };
  }, [scroller, endPending, count]);

  return { endPending, notePlaced };
}
