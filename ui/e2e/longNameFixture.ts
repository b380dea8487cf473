// A workspace whose user-given names are all one long name: the workspace,
// the current user and another user (display name, handle, title), a
// channel as an import may name it and its topic, the same channel name as
// the app stores it, a group and a one-to-one conversation.
import { normalizeChannelName } from "../src/dialogs/channelName";
import type { WorkspaceState } from "../src/store/model";

/** [kind, name]: about 80 characters without a space, with spaces, and in emoji only. */
export const LONG_NAMES: readonly [kind: string, name: string][] = [
  ["unbroken", "Bartholomew".repeat(8).slice(0, 80)],
  ["spaced", "Bartholomew Fairweather Pennington Montgomery Wolfeschlegel Steinhausen Bergdorff"],
  ["flags", "🇫🇷🇩🇪🇯🇵🇧🇷🇨🇦🇮🇹🇪🇸🇳🇴🇸🇪🇫🇮".repeat(4)],
];

const T0 = new Date(2026, 2, 10, 13, 49).getTime();

export function longNameState(name: string): WorkspaceState {
  const user = (id: string, displayName: string, color: string) => ({
    id,
    name: displayName,
    displayName,
    title: displayName,
    avatarColor: color,
    avatar: null,
    status: "active" as const,
  });
  const others = ["u_me", "u_long", "u_ann"];
  return {
    workspace: { name, logo: null },
    users: [user("u_me", name, "#e01e5a"), user("u_long", `${name}2`, "#2eb67d"), user("u_ann", "Ann Lee", "#36c5f0")],
    channels: [
      { id: "c_long", name, topic: name, isPrivate: false, memberIds: others },
      { id: "c_made", name: normalizeChannelName(name), topic: "", isPrivate: true, memberIds: others },
    ],
    dmGroups: [{ id: "d_group", memberIds: others }],
    currentUserId: "u_me",
    messages: {
      "channel:c_long": [
        { id: "m_1", authorId: "u_long", text: "theirs", ts: T0 },
        { id: "m_2", authorId: "u_me", text: "mine", ts: T0 + 60_000 },
        { id: "m_3", authorId: "u_me", text: name, ts: T0 + 120_000, reactions: { "🎉": ["u_me", "u_long"] } },
      ],
      "dm:u_long__u_me": [{ id: "m_4", authorId: "u_long", text: "hello", ts: T0 }],
      "dm:u_ann__u_long__u_me": [{ id: "m_5", authorId: "u_long", text: "group hello", ts: T0 }],
    },
  };
}
