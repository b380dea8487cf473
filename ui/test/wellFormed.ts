// The store types every record of a state as an unchecked JSON value, since a
// stored or imported one may hold anything. A test that built its state from
// well-formed records reads them through this instead, which checks that
// every record is at least an object.
import type { Channel, DmGroup, Message, User, WellFormedState, Workspace, WorkspaceState } from "../src/store/model";
import { isJsonObject } from "../src/store/model";
import { createSeedState } from "../src/store/seed";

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

/** A record a fixture may still edit. */
export type Editable<T> = { -readonly [K in keyof T]: T[K] };

/** A state that a test still edits into a fixture before any store holds it. */
export interface DraftState {
  workspace: Workspace;
  users: Editable<User>[];
  channels: Editable<Channel>[];
  dmGroups: Editable<DmGroup>[];
  currentUserId: string;
  messages: Record<string, Editable<Message>[]>;
}

/** A new seed workspace to edit into a fixture. */
export function editableSeed(): DraftState {
  // A new seed is a fresh value that no store holds yet.
  return createSeedState() as DraftState;
}
