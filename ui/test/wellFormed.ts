// The store types every record of a state as an unchecked JSON value, since a
// stored or imported one may hold anything. A test that built its state from
// well-formed records reads them through this instead, which checks that
// every record is at least an object.
import type { WellFormedState, WorkspaceState } from "../src/store/model";
import { isJsonObject } from "../src/store/model";

/** `state` with its records typed by their shapes; throws when a record or a message list is not even an object. */
export function wellFormed(state: WorkspaceState): WellFormedState {
  const lists = [state.users, state.channels, state.dmGroups, ...Object.values(state.messages)];
  for (const list of lists) {
    if (!Array.isArray(list)) throw new TypeError(`not a list of records: ${JSON.stringify(list)}`);
    const odd = list.find((record) => !isJsonObject(record));
    if (odd !== undefined) throw new TypeError(`not a record: ${JSON.stringify(odd)}`);
  }
  return state as WellFormedState;
}
