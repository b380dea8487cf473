// The store operations: where ids, the author, the reacting user and the clock
// are filled in before an action is applied. They never check their input.
import type { Channel, User, Workspace, WorkspaceState } from "./model";
import { newId } from "./model";
import { hasId } from "./records";
import type { Store } from "./store";

export interface StoreOperations {
  setWorkspace(workspace: Workspace): void;
  addUser(fields: Omit<User, "id">): User;
  editUser(user: User): void;
  deleteUser(userId: string): void;
  switchUser(userId: string): void;
  addChannel(fields: Omit<Channel, "id">): Channel;
  /** Stores the group unless one with the same member set exists; returns the ids it was given. */
  ensureDmGroup(memberIds: string[]): string[];
  sendMessage(key: string, text: string): void;
  editMessage(key: string, messageId: string, text: string): void;
  toggleReaction(key: string, messageId: string, emoji: string): void;
  replaceState(state: WorkspaceState): void;
  resetWorkspace(): void;
}

export function createOperations(store: Store): StoreOperations {
  const { dispatch, getState } = store;
  return {
    setWorkspace: (workspace) => dispatch({ type: "setWorkspace", workspace }),
    addUser(fields) {
      const user: User = { ...fields, id: newId("u") };
      dispatch({ type: "addUser", user });
      return user;
    },
    editUser: (user) => dispatch({ type: "editUser", user }),
    deleteUser: (userId) => dispatch({ type: "deleteUser", userId }),
    switchUser: (userId) => dispatch({ type: "switchUser", userId }),
    addChannel(fields) {
      const channel: Channel = { ...fields, id: newId("c") };
      dispatch({ type: "addChannel", channel });
      return channel;
    },
    ensureDmGroup(memberIds) {
      dispatch({ type: "ensureDmGroup", group: { id: newId("d"), memberIds } });
      return memberIds;
    },
    sendMessage(key, text) {
      const message = { id: newId("m"), authorId: getState().currentUserId, text, ts: Date.now() };
      dispatch({ type: "sendMessage", key, message });
    },
    editMessage: (key, messageId, text) => dispatch({ type: "editMessage", key, messageId, text }),
    toggleReaction: (key, messageId, emoji) =>
      dispatch({ type: "toggleReaction", key, messageId, emoji, userId: getState().currentUserId }),
    replaceState: (state) => dispatch({ type: "replaceState", state }),
    resetWorkspace: () => dispatch({ type: "reset" }),
  };
}

/** The first user with this id, or undefined. */
export function findUser(state: WorkspaceState, id: string): User | undefined {
  return state.users.find((user) => hasId(user, id));
}
