// The store operations: where ids, the author, the reacting user and the clock
// are filled in before an action is applied. They never check their input.
import type { MessageAddress } from "./actions";
import type { Channel, Message, UncheckedRecord, User, Workspace, WorkspaceState } from "./model";
import { newId } from "./model";
import { messageList, ownValue } from "./records";
import type { Store } from "./store";

/**
 * A message to edit or react to: its id, or the record itself as the view
 * shows it. A record is addressed by its place in its list, so one without an
 * id, or one whose id another message shares, is changed alone.
 */
export type MessageTarget = string | UncheckedRecord<Message>;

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
  editMessage(key: string, target: MessageTarget, text: string): void;
  toggleReaction(key: string, target: MessageTarget, emoji: string): void;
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
    editMessage: (key, target, text) => dispatch({ type: "editMessage", ...address(key, target), text }),
    toggleReaction: (key, target, emoji) =>
      dispatch({ type: "toggleReaction", ...address(key, target), emoji, userId: getState().currentUserId }),
    replaceState: (state) => dispatch({ type: "replaceState", state }),
    resetWorkspace: () => dispatch({ type: "reset" }),
  };

  function address(key: string, target: MessageTarget): MessageAddress {
    if (typeof target === "string") return { key, messageId: target };
    const id = ownValue(target, "id");
    // A record no longer in the list (replaced since it was shown) gets a
    // place that addresses nothing.
    const position = messageList(getState().messages, key).indexOf(target);
    return { key, messageId: typeof id === "string" ? id : "", position };
  }
}
