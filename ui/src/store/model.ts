// The workspace records and the small pure functions over them. Every record is
// plain JSON: the same value lives in memory, in local storage and in exports.
// Records are never changed once made (a change makes new ones), which the
// caches keyed by record identity rely on: hence `readonly` throughout, and
// the store freezes each new state in development and test builds.

export type UserStatus = "active" | "away" | "dnd";

export interface Workspace {
  readonly name: string;
  readonly logo: string | null;
}

export interface User {
  readonly id: string;
  readonly name: string;
  readonly displayName: string;
  readonly title: string;
  readonly avatarColor: string;
  readonly avatar: string | null;
  readonly status: UserStatus;
}

export interface Channel {
  readonly id: string;
  readonly name: string;
  readonly topic: string;
  readonly isPrivate: boolean;
  readonly memberIds: readonly string[];
}

/** A group conversation of three or more people, filed by its member set. */
export interface DmGroup {
  readonly id: string;
  readonly memberIds: readonly string[];
}

/** Emoji text → ids of the users who reacted, in reaction order. Key order is display order. */
export type Reactions = { readonly [emoji: string]: readonly string[] };

export interface Message {
  readonly id: string;
  readonly authorId: string;
  readonly text: string;
  readonly ts: number;
  readonly editedTs?: number;
  readonly reactions?: Reactions;
}

/** A state whose records all have the shapes above: the seed, or what a test or a benchmark builds itself. */
export interface WellFormedState {
  readonly workspace: Workspace;
  readonly users: readonly User[];
  readonly channels: readonly Channel[];
  readonly dmGroups: readonly DmGroup[];
  readonly currentUserId: string;
  /** Conversation key → messages in the order they were sent. */
  readonly messages: { readonly [key: string]: readonly Message[] };
}

// The records above are what the program makes. A state read from storage or
// an import is tested only at its top level (`isWorkspaceState`), so what it
// holds inside is typed for what it may be: any JSON value, which has no
// member to read. The readers in records.ts are the way in, so the compiler,
// not a habit, keeps a view from reading `user.name` unchecked. A record the
// program makes goes into such a place as it is.

/** Any JSON value. `object` rather than a map of unknown members, so that no member can be read off it. */
export type AnyJson = object | string | number | boolean | null;

/** What may stand where a T belongs in a stored or imported state: the T, or any other JSON value. */
export type Unchecked<T> = T | AnyJson;

/** An `Unchecked<T>` known to be an object: still no member to read. */
export type UncheckedRecord<T> = T | object;

export type StoredUser = Unchecked<User>;
export type StoredChannel = Unchecked<Channel>;
export type StoredDmGroup = Unchecked<DmGroup>;
export type StoredMessage = Unchecked<Message>;

/** Emoji → ids of the users who reacted, as a stored message may hold them: the lists are unchecked. */
export type StoredReactions = { readonly [emoji: string]: unknown };

/** Conversation key → messages in the order they were sent; a value may also be no list at all. */
export type StoredMessages = { readonly [key: string]: Unchecked<readonly StoredMessage[]> };

/** The workspace record: its `name` is tested with the state, its `logo` is not. */
export interface StoredWorkspace {
  readonly name: string;
  readonly logo?: unknown;
}

/** The workspace as the store holds it, read from storage, imported or made. */
export interface WorkspaceState {
  readonly workspace: StoredWorkspace;
  readonly users: readonly StoredUser[];
  readonly channels: readonly StoredChannel[];
  readonly dmGroups: readonly StoredDmGroup[];
  readonly currentUserId: string;
  readonly messages: StoredMessages;
}

export type ConversationRef = { type: "channel"; id: string } | { type: "dm"; memberIds: string[] } | { type: "shortcut"; id: string };

export function channelKey(channelId: string): string {
  return `channel:${channelId}`;
}

/**
 * The key of a direct conversation: its member set, sorted by UTF-16 code units
 * (the default sort order, deliberately not locale-aware) so that the order in
 * which members are listed never matters. The argument is not reordered.
 */
export function dmKey(memberIds: readonly string[]): string {
  return `dm:${[...memberIds].sort().join("__")}`;
}

export function conversationKey(ref: ConversationRef): string {
  switch (ref.type) {
    case "channel":
      return channelKey(ref.id);
    case "dm":
      return dmKey(ref.memberIds);
    case "shortcut":
      return `shortcut:${ref.id}`;
  }
}

/** The members of a conversation other than `userId`, in their stored order. */
export function otherMemberIds(ids: readonly string[], userId: string): string[] {
  // Records read from storage or an import are not shape-checked, so a
  // missing member list reads as empty.
  if (!Array.isArray(ids)) return [];
  return ids.filter((id) => id !== userId);
}

// One counter for every prefix, restarted with each run and never stored; the
// time part keeps ids of different runs apart.
let idCounter = 0;

export function newId(prefix: string): string {
  idCounter += 1;
  return `${prefix}_${Date.now().toString(36)}_${idCounter}`;
}

export const AVATAR_COLORS: readonly string[] = [
  "#e01e5a",
  "#36c5f0",
  "#2eb67d",
  "#ecb22e",
  "#7c3aed",
  "#0ea5e9",
  "#f97316",
  "#14b8a6",
];

export function randomAvatarColor(): string {
  return AVATAR_COLORS[Math.floor(Math.random() * AVATAR_COLORS.length)];
}

export function isJsonObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * The one test a stored or imported state must pass. Only the top-level shape
 * is checked; the records inside are not, which `WorkspaceState` says by
 * typing them `Unchecked`.
 *
 * A `messages` value that is a JSON array passes: it then acts as a map keyed
 * "0", "1", … (what its own properties are), and the first change to
 * `messages` turns it into an ordinary object holding those keys and the new
 * one. Rejecting it would make a load fall back to the seed and overwrite the
 * rest of a stored workspace.
 */
export function isWorkspaceState(value: unknown): value is WorkspaceState {
  if (!isJsonObject(value)) return false;
  const { workspace, users, channels, dmGroups, currentUserId, messages } = value;
  return (
    isJsonObject(workspace) &&
    typeof workspace.name === "string" &&
    Array.isArray(users) &&
    Array.isArray(channels) &&
    Array.isArray(dmGroups) &&
    typeof currentUserId === "string" &&
    typeof messages === "object" &&
    messages !== null
  );
}
