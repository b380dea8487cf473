import type { DayRun } from "./groupByDay";
import type { ShownMessage } from "../../store/records";

/** Messages per block: small enough that a change copies little, large enough to keep blocks few. */
export const BLOCK_SIZE = 50;

/** Consecutive messages of one day run: the unit that the list model replaces when one of its messages changes. */
export interface MessageBlock {
  key: string;
  /** Index of the block's first message in the shown list. */
  start: number;
  messages: readonly ShownMessage[];
  rowIds: readonly string[];
}

export type ListItem = { kind: "divider"; key: string; label: string } | { kind: "block"; block: MessageBlock };

function sameBlock(a: MessageBlock, b: MessageBlock): boolean {
  if (a.start !== b.start || a.messages.length !== b.messages.length) return false;
  for (let i = 0; i < a.messages.length; i++) {
    if (a.messages[i] !== b.messages[i] || a.rowIds[i] !== b.rowIds[i]) return false;
  }
  return true;
}

/**
 * Cuts each day run into blocks of at most BLOCK_SIZE messages, counted from
 * the run's start so that appending never moves a boundary. A block whose
 * messages are all the same records as in `previous` is that same object.
 */
export function listItems(runs: readonly DayRun[], rowIds: readonly string[], previous: readonly ListItem[] = []): ListItem[] {
  const previousBlocks = new Map<string, MessageBlock>();
  for (const item of previous) if (item.kind === "block") previousBlocks.set(item.block.key, item.block);
  const items: ListItem[] = [];
  for (const run of runs) {
    items.push({ kind: "divider", key: `day:${rowIds[run.start]}`, label: run.label });
    for (let offset = 0; offset < run.messages.length; offset += BLOCK_SIZE) {
      const start = run.start + offset;
      const fresh: MessageBlock = {
        key: rowIds[start],
        start,
        messages: run.messages.slice(offset, offset + BLOCK_SIZE),
        rowIds: rowIds.slice(start, start + Math.min(BLOCK_SIZE, run.messages.length - offset)),
      };
      const old = previousBlocks.get(fresh.key);
      items.push({ kind: "block", block: old && sameBlock(old, fresh) ? old : fresh });
    }
  }
  return items;
}
