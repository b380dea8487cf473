// The ids the conversation view keys its rows by. Stored and imported lists
// may repeat a message id or lack one, so each row gets an id of its own.
import type { StoredMessage } from "../../store/model";
import { ownValue } from "../../store/records";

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
