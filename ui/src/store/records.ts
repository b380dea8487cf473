// Defensive readers. A stored or imported state passes `isWorkspaceState`
// without its records being checked, so anything inside may have the wrong
// shape; these read it without throwing and without trusting inherited keys.
import { isJsonObject } from "./model";
import type { Message, Reactions } from "./model";

export function hasOwn(object: object, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(object, key);
}

/** The member `key` of `object` when it is its own property, else undefined. */
export function ownValue(object: unknown, key: string): unknown {
  return typeof object === "object" && object !== null && hasOwn(object, key)
    ? (object as Record<string, unknown>)[key]
    : undefined;
}

/** The own member `key` of `record` when it is text, else "": for fields that may come from an import. */
export function ownText(record: unknown, key: string): string {
  const value = ownValue(record, key);
  return typeof value === "string" ? value : "";
}

/** True when `record` is an object whose own `id` is the text `id`; a record without an id matches nothing. */
export function hasId(record: unknown, id: string): boolean {
  return typeof id === "string" && isJsonObject(record) && ownValue(record, "id") === id;
}

/** The id of the first user whose own `id` is text: who becomes current when the current user is gone. */
export function firstUserId(users: readonly unknown[]): string | undefined {
  for (const user of users) {
    const id = ownValue(user, "id");
    if (typeof id === "string") return id;
  }
  return undefined;
}

/** The list filed under `key`, or an empty list when there is none or it is not a list. */
const NO_MESSAGES: readonly Message[] = Object.freeze([]);

/** The list under a key, or one shared empty list, so a missing list keeps its identity between reads. */
export function messageList(messages: Record<string, Message[]>, key: string): readonly Message[] {
  const list = ownValue(messages, key);
  return Array.isArray(list) ? (list as Message[]) : NO_MESSAGES;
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

/** A message's reactions as a map, empty when absent or not an object. */
export function reactionsOf(message: unknown): Reactions {
  const reactions = ownValue(message, "reactions");
  return isJsonObject(reactions) ? (reactions as Reactions) : {};
}

/** The ids that reacted with one emoji, without entries that are not strings; empty when absent or not a list. */
export function reactorsOf(reactions: Reactions, emoji: string): string[] {
  return stringsOf(ownValue(reactions, emoji));
}

/** Every entry of the list under one emoji, ids or not; empty when absent or not a list. */
export function reactionEntriesOf(reactions: Reactions, emoji: string): readonly unknown[] {
  const list = ownValue(reactions, emoji);
  return Array.isArray(list) ? list : [];
}

/** A copy of `object` with `key` set: an existing member keeps its place, a new one goes last. */
export function withMember<T>(object: Record<string, T>, key: string, value: T): Record<string, T> {
  // A computed key defines an own property even for "__proto__".
  return { ...object, [key]: value };
}

/** A copy of `object` without `key`. */
export function withoutMember<T>(object: Record<string, T>, key: string): Record<string, T> {
  const { [key]: _removed, ...rest } = object;
  return rest;
}
