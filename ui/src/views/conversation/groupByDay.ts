import { dayLabel, startOfDay } from "../shared/text";
import { messageTs, type ShownMessage } from "../../store/records";

/** A run of neighbouring messages that share a day label. */
export interface DayRun {
  label: string;
  /** Index of the run's first message in the list it was made from. */
  start: number;
  messages: ShownMessage[];
}

/**
 * Splits messages, in their stored order, into runs of neighbours with the
 * same day label. The list is never sorted, so a list that goes back and forth
 * in time can show the same label over more than one run. Every label is
 * worked out against the one moment `now`.
 */
export function groupByDay(messages: readonly ShownMessage[], now: number = Date.now()): DayRun[] {
  const runs: DayRun[] = [];
  let current: DayRun | undefined;
  // The label of the local calendar day last looked up: neighbours mostly share
  // a day, so a long list formats only a handful of dates.
  let dayStart = 0;
  let dayEnd = 0;
  let label = "";
  // An indexed loop: this runs over every message when a conversation is first shown (see listEntries).
  for (let index = 0; index < messages.length; index++) {
    const message = messages[index];
    const ts = messageTs(message);
    if (!(ts >= dayStart && ts < dayEnd)) {
      label = dayLabel(ts, now);
      if (Number.isFinite(ts)) {
        dayStart = startOfDay(ts);
        dayEnd = startOfDay(ts, 1);
      } else {
        dayStart = dayEnd = 0;
      }
    }
    if (current && current.label === label) {
      current.messages.push(message);
    } else {
      current = { label, start: index, messages: [message] };
      runs.push(current);
    }
  }
  return runs;
}
