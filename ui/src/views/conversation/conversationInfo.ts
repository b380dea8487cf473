// What the conversation view shows for a selection: the key of its message
// list and every text of the header, intro and composer, by kind of
// conversation. Records may come from an import, so each field is read only
// when it has the right type.
import type { ConversationRef, StoredUser, WorkspaceState } from "../../store/model";
import { conversationKey, otherMemberIds } from "../../store/model";
import type { Identified } from "../../store/records";
import { channelText, hasId, hasOwn, isPrivateChannel, memberIdsOf, userText } from "../../store/records";
import { STATUS_LABELS, userLabel, userListLabel } from "../shared/text";

export type ConversationKind = "channel" | "missing-channel" | "group" | "one" | "nobody";

export interface ConversationInfo {
  key: string;
  kind: ConversationKind;
  /** The channel's privacy; false for anything that is not a found channel. */
  isPrivate: boolean;
  /** Members of a direct conversation other than the current user that name a user. */
  others: Identified[];
  /** Members of a found channel that name a user, in stored order. */
  channelMembers: Identified[];
  title: string;
  topic: string;
  introHeading: string;
  introText: string;
  /** Placeholder and accessible label of the composer. */
  composerLabel: string;
}

function lookUp(ids: readonly unknown[], userById: (id: string) => Identified | undefined): Identified[] {
  const users: Identified[] = [];
  for (const id of ids) {
    const user = typeof id === "string" ? userById(id) : undefined;
    if (user) users.push(user);
  }
  return users;
}

function statusLabel(user: StoredUser): string {
  const status = userText(user, "status");
  return hasOwn(STATUS_LABELS, status) ? STATUS_LABELS[status as keyof typeof STATUS_LABELS] : "";
}

export function describeConversation(
  ref: ConversationRef,
  state: Pick<WorkspaceState, "channels" | "currentUserId">,
  userById: (id: string) => Identified | undefined,
): ConversationInfo {
  const key = conversationKey(ref);
  const none = { key, isPrivate: false, others: [], channelMembers: [] };

  if (ref.type === "dm") {
    const others = lookUp(otherMemberIds(ref.memberIds, state.currentUserId), userById);
    if (others.length >= 2) {
      const title = userListLabel(others);
      return {
        ...none,
        kind: "group",
        others,
        title,
        topic: `${others.length} people`,
        introHeading: title,
        introText: `This is the start of your group conversation with ${title}.`,
        composerLabel: `Message ${others.length} people`,
      };
    }
    if (others.length === 1) {
      const other = others[0];
      const title = userLabel(other);
      const status = statusLabel(other);
      const handle = `@${userText(other, "name")}`;
      return {
        ...none,
        kind: "one",
        others,
        title,
        // An unknown status (imported) has no label, so the handle stands alone.
        topic: status ? `${handle} \u00B7 ${status}` : handle,
        introHeading: title,
        introText: `This is the start of your conversation with ${title}.`,
        composerLabel: `Message ${title}`,
      };
    }
    return {
      ...none,
      kind: "nobody",
      title: "Unknown user",
      topic: "",
      introHeading: "Unknown user",
      introText: "This is the start of your conversation with this user.",
      composerLabel: "Message ",
    };
  }

  const id = ref.id;
  const channel = state.channels.find((record) => hasId(record, id));
  if (!channel) {
    return {
      ...none,
      kind: "missing-channel",
      title: "unknown",
      topic: "Add a topic",
      introHeading: "# unknown",
      introText: "This is the very beginning of the # channel.",
      composerLabel: "Message #",
    };
  }
  const name = channelText(channel, "name");
  const isPrivate = isPrivateChannel(channel);
  return {
    ...none,
    kind: "channel",
    isPrivate,
    channelMembers: lookUp(memberIdsOf(channel), userById),
    title: name,
    topic: channelText(channel, "topic") || "Add a topic",
    introHeading: `${isPrivate ? "\u{1F512} " : "# "}${name}`,
    introText: `This is the very beginning of the #${name} channel.`,
    composerLabel: `Message #${name}`,
  };
}
