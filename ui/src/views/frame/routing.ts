// The frame's routing vocabulary and the pure rules that keep the selection valid.
import type { ComponentType } from "react";
import type { ConversationRef, WorkspaceState } from "../../store/model";
import { otherMemberIds } from "../../store/model";
import { channelText, hasId, ownValue } from "../../store/records";
import type { IconProps } from "../shared/icons";
import { IconBell, IconBookmark, IconDots, IconFile, IconHome, IconMessage } from "../shared/icons";

/** The mode the people manager opens in. */
export type PeopleManagerMode = "list" | "add";

export type RailItemId = "home" | "dms" | "activity" | "later" | "files" | "more";

export interface RailItem {
  id: RailItemId;
  label: string;
  Icon: ComponentType<IconProps>;
}

export const RAIL_ITEMS: readonly RailItem[] = [
  { id: "home", label: "Home", Icon: IconHome },
  { id: "dms", label: "DMs", Icon: IconMessage },
  { id: "activity", label: "Activity", Icon: IconBell },
  { id: "later", label: "Later", Icon: IconBookmark },
  { id: "files", label: "Files", Icon: IconFile },
  { id: "more", label: "More", Icon: IconDots },
];

export interface Placeholder {
  glyph: string;
  title: string;
  blurb: string;
}

export const RAIL_PLACEHOLDERS: Readonly<Record<Exclude<RailItemId, "home">, Placeholder>> = {
  dms: { glyph: "💬", title: "Direct messages", blurb: "All your direct and group messages in one place." },
  activity: { glyph: "🔔", title: "Activity", blurb: "Mentions, reactions, and other activity show up here." },
  later: { glyph: "🔖", title: "Later", blurb: "Items you've saved for later are collected here." },
  files: { glyph: "🗂️", title: "Files", blurb: "Every file shared across your channels and DMs." },
  more: { glyph: "•••", title: "More", blurb: "Canvases, lists, files, and more." },
};

export type ShortcutId = "threads" | "huddles" | "drafts" | "directories";

export const SHORTCUT_PLACEHOLDERS: Readonly<Record<ShortcutId, Placeholder>> = {
  threads: { glyph: "🧵", title: "Threads", blurb: "Replies to messages you follow show up here." },
  huddles: { glyph: "🎧", title: "Huddles", blurb: "Start a quick audio huddle with your team." },
  drafts: { glyph: "📝", title: "Drafts & sent", blurb: "Messages you've drafted or scheduled live here." },
  directories: { glyph: "📖", title: "Directories", blurb: "Browse everyone and every channel in the workspace." },
};

/** A reference to the first channel in store order, or to the channel id "" when there is none. */
export function firstChannelRef(state: Pick<WorkspaceState, "channels">): ConversationRef {
  return { type: "channel", id: channelText(state.channels[0], "id") };
}

/**
 * The selection to show for `ref` in `state`: `ref` itself (the same object)
 * while it is still valid, else the first channel. A channel that no longer
 * exists, or a direct conversation left without any other existing member,
 * falls back; shortcuts never do, and nothing does without any channel.
 */
export function fallbackSelection(
  state: Pick<WorkspaceState, "channels" | "users" | "currentUserId">,
  ref: ConversationRef,
): ConversationRef {
  if (state.channels.length === 0) return ref;
  switch (ref.type) {
    case "shortcut":
      return ref;
    case "channel":
      if (state.channels.some((channel) => hasId(channel, ref.id))) return ref;
      break;
    case "dm": {
      const others = otherMemberIds(ref.memberIds, state.currentUserId);
      if (others.some((id) => state.users.some((user) => hasId(user, id)))) return ref;
      break;
    }
  }
  const first = firstChannelRef(state);
  // Keeps the result a fixed point even when the first channel has no usable id.
  return ref.type === "channel" && first.type === "channel" && ref.id === first.id ? ref : first;
}

/** What the main view shows: a rail placeholder, a shortcut placeholder or the conversation. */
export type MainView =
  { kind: "placeholder"; placeholder: Placeholder } | { kind: "conversation"; ref: Exclude<ConversationRef, { type: "shortcut" }> };

export function mainViewOf(railItem: RailItemId, ref: ConversationRef): MainView {
  if (railItem !== "home") return { kind: "placeholder", placeholder: RAIL_PLACEHOLDERS[railItem] };
  if (ref.type === "shortcut") {
    const placeholder = ownValue(SHORTCUT_PLACEHOLDERS, ref.id) as Placeholder | undefined;
    // Shortcut references only come from the sidebar's own list; an unknown id shows an empty pane.
    return { kind: "placeholder", placeholder: placeholder ?? { glyph: "", title: "", blurb: "" } };
  }
  return { kind: "conversation", ref };
}
