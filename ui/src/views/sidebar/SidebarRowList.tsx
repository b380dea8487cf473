import type { ReactNode } from "react";
import { useRowWindow, type ShownRow } from "../shared/useRowWindow";

// A row's height before it is measured: 6 px paddings around a 20 px badge or a line of 15 px text.
const ROW_HEIGHT = 32;

export interface SidebarRowListProps {
  count: number;
  /** Draws row `index`, spreading `place` onto the row element. */
  renderRow(index: number, place: ShownRow["props"]): ReactNode;
}

/**
 * The rows of one sidebar section. A long section draws only the rows in view
 * of the sidebar's scrolling area, so thousands of conversations cost what a
 * screenful does.
 */
export function SidebarRowList({ count, renderRow }: SidebarRowListProps) {
  const rowWindow = useRowWindow({
    count,
    estimateSize: ROW_HEIGHT,
    gap: 0,
    scroller: { closest: ".sidebar-scroll" },
    announce: false,
  });
  return <div {...rowWindow.listProps}>{rowWindow.rows.map(({ index, props }) => renderRow(index, props))}</div>;
}
