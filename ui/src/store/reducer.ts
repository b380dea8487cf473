// The one transition function of the store. Each case copies only the path to
// what it changes, so untouched records stay the same objects and views can
// memoise on identity.
import type { Action, MessageAddress } from "./actions";
import type { Message, StoredMessage, UncheckedRecord, WorkspaceState } from "./model";
import { dmKey, isJsonObject } from "./model";
import {
  firstUserId,
  hasId,
  memberIdsOf,
  messageList,
  ownValue,
  reactionEntriesOf,
  reactionsOf,
  withMember,
  withoutMember,
} from "./records";
import { createSeedState } from "./seed";

export function applyAction(state: WorkspaceState, action: Action): WorkspaceState {
  switch (action.type) {
    case "setWorkspace":
      return { ...state, workspace: action.workspace };

    case "addUser":
      return { ...state, users: [...state.users, action.user] };

    case "editUser":
      return {
        ...state,
        users: state.users.map((user) => (hasId(user, action.user.id) ? action.user : user)),
      };

    case "deleteUser":
      return deleteUser(state, action.userId);

    case "switchUser":
      return { ...state, currentUserId: action.userId };

    case "addChannel":
      return { ...state, channels: [...state.channels, action.channel] };

    case "ensureDmGroup": {
      const key = dmKey(action.group.memberIds);
      const exists = state.dmGroups.some((group) => isJsonObject(group) && dmKey(memberIdsOf(group)) === key);
      return exists ? state : { ...state, dmGroups: [...state.dmGroups, action.group] };
    }

    case "sendMessage":
      return withList(state, action.key, [...messageList(state.messages, action.key), action.message]);

    case "editMessage": {
      const editedTs = Date.now();
      return updateMessages(state, action, (message) => ({
        ...message,
        text: action.text,
        editedTs,
      }));
    }

    case "toggleReaction":
      return updateMessages(state, action, (message) => {
        const reactions = reactionsOf(message);
        // Entries that are not ids stay where they are: the toggle adds or
        // removes the user and nothing else.
        const entries = reactionEntriesOf(reactions, action.emoji);
        const next = entries.includes(action.userId)
          ? entries.filter((entry) => entry !== action.userId)
          : [...entries, action.userId];
        return {
          ...message,
          reactions: next.length === 0 ? withoutMember(reactions, action.emoji) : withMember(reactions, action.emoji, next),
        };
      });

    case "replaceState":
      return action.state;

    case "reset":
      return createSeedState();

    default: {
      const unknown: never = action;
      void unknown;
      return state;
    }
  }
}

function withList(state: WorkspaceState, key: string, list: StoredMessage[]): WorkspaceState {
  // Spreading also turns a `messages` array from an old or hand-made file into a map.
  return { ...state, messages: withMember(state.messages, key, list) };
}

function updateMessages(
  state: WorkspaceState,
  { key, messageId, position }: MessageAddress,
  update: (message: UncheckedRecord<Message>) => StoredMessage,
): WorkspaceState {
  // Only objects are changed: by their place when one is given, else by their id.
  const addressed = (message: StoredMessage, index: number): message is UncheckedRecord<Message> =>
    position === undefined ? hasId(message, messageId) : index === position && isJsonObject(message);
  const list = messageList(state.messages, key).map((message, index) => (addressed(message, index) ? update(message) : message));
  return withList(state, key, list);
}

function deleteUser(state: WorkspaceState, userId: string): WorkspaceState {
  const users = state.users.filter((user) => !hasId(user, userId));
  // The deleted user stays current only when nobody with an id is left.
  const currentUserId = state.currentUserId === userId ? (firstUserId(users) ?? userId) : state.currentUserId;

  const channels = state.channels.map((record) => withoutMemberId(record, userId));

  // Every group is tested, not only those that held the user. Records too
  // malformed to have a member list are kept rather than silently dropped.
  const dmGroups = state.dmGroups
    .map((record) => withoutMemberId(record, userId))
    .filter((group) => !Array.isArray(ownValue(group, "memberIds")) || memberIdsOf(group).length >= 3);

  return { ...state, users, currentUserId, channels, dmGroups };
}

/** The record without `userId` among its members; the record itself when it has no such member. */
function withoutMemberId<T>(record: T, userId: string): T {
  const ids = memberIdsOf(record);
  return ids.includes(userId) ? { ...record, memberIds: ids.filter((id) => id !== userId) } : record;
}
