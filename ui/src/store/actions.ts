import type { Channel, DmGroup, Message, User, Workspace, WorkspaceState } from "./model";

/**
 * Which messages of a list an edit or a reaction changes: with a `position`,
 * the record at that index alone (so a message without an id, or one sharing
 * its id, is addressed by itself); without one, every record whose own `id`
 * is `messageId`.
 */
export interface MessageAddress {
  key: string;
  messageId: string;
  position?: number;
}

/** Every change to the workspace is one of these, applied by `applyAction`. */
export type Action =
  | { type: "setWorkspace"; workspace: Workspace }
  | { type: "addUser"; user: User }
  | { type: "editUser"; user: User }
  | { type: "deleteUser"; userId: string }
  | { type: "switchUser"; userId: string }
  | { type: "addChannel"; channel: Channel }
  | { type: "ensureDmGroup"; group: DmGroup }
  | { type: "sendMessage"; key: string; message: Message }
  | ({ type: "editMessage"; text: string } & MessageAddress)
  | ({ type: "toggleReaction"; emoji: string; userId: string } & MessageAddress)
  | { type: "replaceState"; state: WorkspaceState }
  | { type: "reset" };
