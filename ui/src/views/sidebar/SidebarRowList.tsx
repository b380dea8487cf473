import { useEffect, useRef, type ReactNode } from "react";
import { useRowWindow, type ShownRow } from "../shared/useRowWindow";

// A row's height before it is measured: 6 px paddings around a 20 px badge or a line of 15 px text.
const ROW_HEIGHT = 32;

export interface SidebarRowListProps {
  count: number;
  /** The selected row's index, or -1: a newly selected row is scrolled into view. */
  selectedIndex?: number;
  /** Draws row `index`, spreading `place` onto the row element. */
  renderRow(index: number, place: ShownRow["props"]): ReactNode;
}

/**
 * The rows of one sidebar section. A long section draws only the rows in view
 * of the sidebar's scrolling area, so thousands of conversations cost what a
 * screenful does.
 */
export function SidebarRowList({ count, selectedIndex = -1, renderRow }: SidebarRowListProps) {
  const rowWindow = useRowWindow({
    count,
    estimateSize: ROW_HEIGHT,
    gap: 0,
    scroller: { closest: ".sidebar-scroll" },
    announce: false,
  });
  // A selection made elsewhere (a new channel or conversation, perhaps far
  // down a long section) is brought into view; the first selection stays
  // where the sidebar opens.
  const shownSelection = useRef(selectedIndex);
  const { scrollToRow } = rowWindow;
  useEffect(() => {
    if (selectedIndex === shownSelection.current) return;
    shownSelection.current = selectedIndex;
    if (selectedIndex >= 0) scrollToRow(selectedIndex);
  }, [selectedIndex, scrollToRow]);
  return <div {...rowWindow.listProps}>{rowWindow.rows.map(({ index, props }) => renderRow(index, props))}</div>;
}
