// Carries a parsed workspace from the import's worker to the page in parts,
// each small enough that the page takes it in (structured clone) without a
// long pause: receiving a 30 MB workspace in one message held the page for
// longer than parsing its text. The lists (users, channels, groups and each
// conversation's messages) are cut into runs of entries; everything else
// travels in the first part, with those lists left empty.
import type { WorkspaceState } from "../store/model";
import { isJsonObject } from "../store/model";
import { hasOwn } from "../store/records";

const LIST_MEMBERS = ["users", "channels", "dmGroups"] as const;

/**
 * One step of rebuilding: entries appended to a list, or a conversation's
 * value set as it is when it is not a list. `key` names the conversation, for
 * the lists inside `messages`.
 */
export type PartStep = { list: string; key?: string; items: unknown[] } | { list: "messages"; key: string; value: unknown };

export type StatePart = { head: Record<string, unknown> } | { steps: PartStep[] };

interface Run {
  list: string;
  key?: string;
  entries: unknown;
}

/** Cuts `state` into parts of about `entries` list entries each, asked for one at a time. */
export class StateSplitter {
  private readonly runs: Run[] = [];
  private run = 0;
  private offset = 0;
  private headSent = false;
  private readonly head: Record<string, unknown>;

  constructor(state: WorkspaceState) {
    const head: Record<string, unknown> = { ...state };
    for (const list of LIST_MEMBERS) {
      head[list] = [];
      this.runs.push({ list, entries: state[list] });
    }
    // A `messages` that is a list or anything else but a plain object goes
    // whole in the first part; it is not a shape worth cutting.
    const messages: unknown = state.messages;
    if (isJsonObject(messages)) {
      head.messages = {};
      for (const key of Object.keys(messages)) this.runs.push({ list: "messages", key, entries: messages[key] });
    }
    this.head = head;
  }

  get done(): boolean {
    return this.headSent && this.run === this.runs.length;
  }

  /** The next part: first the rest of the state, then runs of up to `entries` list entries (at least one step each). */
  next(entries: number): StatePart {
    if (!this.headSent) {
      this.headSent = true;
      return { head: this.head };
    }
    const steps: PartStep[] = [];
    let room = Math.max(1, entries);
    while (room > 0 && this.run < this.runs.length) {
      const { list, key, entries: value } = this.runs[this.run];
      if (!Array.isArray(value)) {
        steps.push({ list: "messages", key: key as string, value });
        room -= 1;
        this.run += 1;
        continue;
      }
      const end = Math.min(value.length, this.offset + room);
      const items = value.slice(this.offset, end);
      steps.push(key === undefined ? { list, items } : { list, key, items });
      // An empty list still takes a step, so that its conversation is there.
      room -= Math.max(1, end - this.offset);
      this.offset = end;
      if (end === value.length) {
        this.run += 1;
        this.offset = 0;
      }
    }
    return { steps };
  }
}

/** Rebuilds a state from the parts of a `StateSplitter`, in the order they were made. */
export class StateAssembler {
  private head: Record<string, unknown> | null = null;

  add(part: StatePart): void {
    if ("head" in part) {
      this.head = part.head;
      return;
    }
    const head = this.head;
    if (!head) throw new Error("a state part came before the state it belongs to");
    const messages = head.messages as Record<string, unknown>;
    for (const step of part.steps) {
      if ("value" in step) defineMember(messages, step.key, step.value);
      else if (step.key === undefined) appendTo(head[step.list] as unknown[], step.items);
      else {
        if (!hasOwn(messages, step.key)) defineMember(messages, step.key, []);
        appendTo(messages[step.key] as unknown[], step.items);
      }
    }
  }

  /** The rebuilt state once every part has been added. */
  state(): WorkspaceState {
    if (!this.head) throw new Error("no state parts were received");
    return this.head as unknown as WorkspaceState;
  }
}

// A loop rather than push(...items), whose argument count has an engine limit.
function appendTo(list: unknown[], items: unknown[]): void {
  for (let i = 0; i < items.length; i++) list.push(items[i]);
}

// Defined rather than assigned, so that a conversation key "__proto__" stays
// an own member as JSON.parse made it instead of replacing the prototype.
function defineMember(target: Record<string, unknown>, key: string, value: unknown): void {
  Object.defineProperty(target, key, { value, writable: true, enumerable: true, configurable: true });
}
