// The readers of stored records. A stored or imported state passes
// `isWorkspaceState` without its records being checked, so its records are
// typed `Unchecked` (model.ts), which has no member to read: these functions
// are the way in. They never throw, read own members only (never inherited
// keys such as "constructor"), and give a typed result, so what a view gets
// is what was checked. They read in place and keep every record the same
// object, which the reducer's sharing and the views' memos rely on.
import { isJsonObject } from "./model";
import type {
  Channel,
  Message,
  StoredChannel,
  StoredMessage,
  StoredMessages,
  StoredReactions,
  StoredUser,
  StoredWorkspace,
  UncheckedRecord,
  User,
} from "./model";

export function hasOwn(object: object, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(object, key);
}

/** The member `key` of `object` when it is its own property, else undefined. */
export function ownValue(object: unknown, key: string): unknown {
  return typeof object === "object" && object !== null && hasOwn(object, key) ? (object as Record<string, unknown>)[key] : undefined;
}

/** The own member `key` of `record` when it is text, else "": for fields that may come from an import. */
export function ownText(record: unknown, key: string): string {
  const value = ownValue(record, key);
  return typeof value === "string" ? value : "";
}

/** The names of T's members that hold text (or may: `avatar` is text or null). */
type TextMember<T> = { [K in keyof T]-?: [Extract<T[K], string>] extends [never] ? never : K }[keyof T] & string;

/** A user's text member, or "" when it is missing or not text. */
export function userText(user: StoredUser | undefined, member: TextMember<User>): string {
  return ownText(user, member);
}

/** A channel's text member, or "" when it is missing or not text. */
export function channelText(channel: StoredChannel | undefined, member: TextMember<Channel>): string {
  return ownText(channel, member);
}

/** Only a channel whose `isPrivate` is true is private. */
export function isPrivateChannel(channel: StoredChannel | undefined): boolean {
  return ownValue(channel, "isPrivate") === true;
}

/** The workspace's logo when it is text, else null. */
export function workspaceLogo(workspace: StoredWorkspace): string | null {
  const logo = ownValue(workspace, "logo");
  return typeof logo === "string" ? logo : null;
}

/** A record found by its id: an object whose own `id` is text. Its other members are still unchecked. */
export interface Identified {
  readonly id: string;
}

/** True when `record` is an object whose own `id` is text. */
export function isIdentified(record: unknown): record is Identified {
  return isJsonObject(record) && typeof ownValue(record, "id") === "string";
}

/** True when `record` is an object whose own `id` is the text `id`; a record without an id matches nothing. */
export function hasId(record: unknown, id: string): record is Identified {
  return typeof id === "string" && isJsonObject(record) && ownValue(record, "id") === id;
}

/** Users by id, the first of any repeated id winning, as a search of the list finds them. */
export type UsersById = ReadonlyMap<string, Identified>;

// One index per users list: records are never changed in place, so a list's
// index stays right for as long as the list is in use.
const userIndexes = new WeakMap<readonly StoredUser[], UsersById>();

/** The index of `users` by id, built once per list. */
export function usersById(users: readonly StoredUser[]): UsersById {
  let index = userIndexes.get(users);
  if (!index) {
    const byId = new Map<string, Identified>();
    for (const user of users) {
      if (isIdentified(user) && !byId.has(user.id)) byId.set(user.id, user);
    }
    index = byId;
    userIndexes.set(users, index);
  }
  return index;
}

/** The first user in `users` with this id, or undefined. */
export function userById(users: readonly StoredUser[], id: string): Identified | undefined {
  return usersById(users).get(id);
}

/** The id of the first user whose own `id` is text: who becomes current when the current user is gone. */
export function firstUserId(users: readonly StoredUser[]): string | undefined {
  return users.find(isIdentified)?.id;
}

const NO_MESSAGES: readonly StoredMessage[] = Object.freeze([]);

/** The list under a key, or one shared empty list when there is none or it is not a list, so a missing list keeps its identity between reads. */
export function messageList(messages: StoredMessages, key: string): readonly StoredMessage[] {
  const list = ownValue(messages, key);
  return Array.isArray(list) ? (list as StoredMessage[]) : NO_MESSAGES;
}

/** A message the views show: an object, whatever its members hold. */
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

/**
 * The string entries of a list: the list itself when all of them are strings
 * (so identity is kept), else a copy without the others. Ids feed sorting,
 * joining and element keys, which throw on some non-string values.
 */
function stringsOf(list: unknown): string[] {
  if (!Array.isArray(list)) return [];
  return list.every((id) => typeof id === "string") ? (list as string[]) : list.filter((id) => typeof id === "string");
}

/** A record's id list (`memberIds`), without entries that are not strings; empty when missing or not a list. */
export function memberIdsOf(record: unknown): string[] {
  return stringsOf(ownValue(record, "memberIds"));
}

const NO_REACTIONS: StoredReactions = Object.freeze({});

/** A message's reactions as a map, empty when absent or not an object. */
export function reactionsOf(message: StoredMessage): StoredReactions {
  const reactions = ownValue(message, "reactions");
  return isJsonObject(reactions) ? reactions : NO_REACTIONS;
}

/** The ids that reacted with one emoji, without entries that are not strings; empty when absent or not a list. */
export function reactorsOf(reactions: StoredReactions, emoji: string): string[] {
  return stringsOf(ownValue(reactions, emoji));
}

/** Every entry of the list under one emoji, ids or not; empty when absent or not a list. */
export function reactionEntriesOf(reactions: StoredReactions, emoji: string): readonly unknown[] {
  const list = ownValue(reactions, emoji);
  return Array.isArray(list) ? list : [];
}

/** A copy of `object` with `key` set: an existing member keeps its place, a new one goes last. */
export function withMember<T>(object: { readonly [key: string]: T }, key: string, value: T): Record<string, T> {
  // A computed key defines an own property even for "__proto__".
  return { ...object, [key]: value };
}

/** A copy of `object` without `key`. */
export function withoutMember<T>(object: { readonly [key: string]: T }, key: string): Record<string, T> {
  const { [key]: _removed, ...rest } = object;
  return rest;
}
