import type { Channel, DmGroup, Message, User, Workspace, WorkspaceState } from "./model";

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
  | { type: "editMessage"; key: string; messageId: string; text: string }
  | { type: "toggleReaction"; key: string; messageId: string; emoji: string; userId: string }
  | { type: "replaceState"; state: WorkspaceState }
  | { type: "reset" };
