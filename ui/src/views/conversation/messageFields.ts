// Readers for the fields of a message as the conversation view shows them.
// Stored and imported messages are not shape-checked, so each field is read
// as an own property and anything of the wrong type reads as absent.
import type { Message, StoredMessage, UncheckedRecord } from "../../store/model";
import { isJsonObject } from "../../store/model";
import { ownText, ownValue } from "../../store/records";

/** A message the list shows: an object, whatever its members hold. */
export type ShownMessage = UncheckedRecord<Message>;

export function isMessageRecord(value: StoredMessage): value is ShownMessage {
  return isJsonObject(value);
}

export function messageText(message: StoredMessage): string {
  return ownText(message, "text");
}

/** The send time, or NaN when the message has none that is usable. */
export function messageTs(message: StoredMessage): number {
  const ts = ownValue(message, "ts");
  return typeof ts === "number" && Number.isFinite(ts) ? ts : Number.NaN;
}

export function messageAuthorId(message: StoredMessage): string | undefined {
  const id = ownValue(message, "authorId");
  return typeof id === "string" ? id : undefined;
}

export function isEdited(message: StoredMessage): boolean {
  return typeof ownValue(message, "editedTs") === "number";
}

/** The id a row starts from: the message id, or a stand-in by position when it has none. */
export function baseRowId(message: StoredMessage, index: number): string {
  const id = ownValue(message, "id");
  return typeof id === "string" ? id : `\u0000${index}`;
}

/**
 * A React key and interaction id per message: the message id, made unique
 * where an imported list repeats one or lacks it, so that every row keeps its
 * own identity and state. A later message never changes an earlier one's id.
 */
export function rowIds(messages: readonly StoredMessage[]): string[] {
  const used = new Set<string>();
  return messages.map((message, index) => {
    const base = baseRowId(message, index);
    let id = base;
    for (let n = 1; used.has(id); n++) id = `${base}\u0000${n}`;
    used.add(id);
    return id;
  });
}
