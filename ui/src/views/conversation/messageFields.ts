// Readers for the fields of a message as the conversation view shows them.
// Stored and imported messages are not shape-checked, so each field is read
// as an own property and anything of the wrong type reads as absent.
import type { Message } from "../../store/model";
import { isJsonObject } from "../../store/model";
import { ownValue } from "../../store/records";

export function isMessageRecord(value: unknown): value is Message {
  return isJsonObject(value);
}

export function messageText(message: Message): string {
  const text = ownValue(message, "text");
  return typeof text === "string" ? text : "";
}

/** The send time, or NaN when the message has none that is usable. */
export function messageTs(message: Message): number {
  const ts = ownValue(message, "ts");
  return typeof ts === "number" && Number.isFinite(ts) ? ts : Number.NaN;
}

export function messageAuthorId(message: Message): string | undefined {
  const id = ownValue(message, "authorId");
  return typeof id === "string" ? id : undefined;
}

export function isEdited(message: Message): boolean {
  return typeof ownValue(message, "editedTs") === "number";
}

/**
 * A React key and interaction id per message: the message id, made unique
 * where an imported list repeats one or lacks it, so that every row keeps its
 * own identity and state.
 */
export function rowIds(messages: readonly Message[]): string[] {
  const seen = new Map<string, number>();
  return messages.map((message, index) => {
    const id = ownValue(message, "id");
    const base = typeof id === "string" ? id : `\u0000${index}`;
    const count = seen.get(base) ?? 0;
    seen.set(base, count + 1);
    return count === 0 ? base : `${base}\u0000${count}`;
  });
}
