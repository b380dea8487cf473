import { describe, expect, it } from "vitest";
import type { Channel, ConversationRef, User } from "../../store/model";
import { describeConversation } from "./conversationInfo";

function user(id: string, displayName: string, status: string = "active"): User {
  return { id, name: id.replace("u_", ""), displayName, title: "", avatarColor: "#e01e5a", avatar: null, status } as User;
}

const USERS = [
  user("u_tamsin", "Tamsin Vale"),
  user("u_odile", "Odile Marsh", "away"),
  user("u_rufus", "", "dnd"),
  user("u_juniper", "Juniper Acre", "busy"),
];

const CHANNELS: Channel[] = [
  { id: "c_general", name: "general", topic: "Announcements", isPrivate: false, memberIds: ["u_odile", "u_gone", "u_tamsin"] },
  { id: "c_secret", name: "secret", topic: "", isPrivate: true, memberIds: ["u_gone"] },
];

function describe_(ref: ConversationRef, currentUserId = "u_tamsin", channels: unknown[] = CHANNELS) {
  const userById = (id: string) => USERS.find((u) => u.id === id);
  return describeConversation(ref, { channels: channels as Channel[], currentUserId }, userById);
}

const TEXTS = ["title", "topic", "introHeading", "introText", "composerLabel"] as const;
const texts = (info: ReturnType<typeof describe_>) => TEXTS.map((field) => info[field]);

describe("describeConversation", () => {
  it.each<[string, ConversationRef, string, string[]]>([
    [
      "a public channel",
      { type: "channel", id: "c_general" },
      "channel:c_general",
      ["general", "Announcements", "# general", "This is the very beginning of the #general channel.", "Message #general"],
    ],
    [
      "a private channel with no topic",
      { type: "channel", id: "c_secret" },
      "channel:c_secret",
      ["secret", "Add a topic", "\u{1F512} secret", "This is the very beginning of the #secret channel.", "Message #secret"],
    ],
    [
      "a missing channel",
      { type: "channel", id: "" },
      "channel:",
      ["unknown", "Add a topic", "# unknown", "This is the very beginning of the # channel.", "Message #"],
    ],
    [
      "one other",
      { type: "dm", memberIds: ["u_tamsin", "u_odile"] },
      "dm:u_odile__u_tamsin",
      [
        "Odile Marsh",
        "@odile \u00B7 Away",
        "Odile Marsh",
        "This is the start of your conversation with Odile Marsh.",
        "Message Odile Marsh",
      ],
    ],
    [
      "one other without a display name",
      { type: "dm", memberIds: ["u_rufus", "u_tamsin"] },
      "dm:u_rufus__u_tamsin",
      ["rufus", "@rufus \u00B7 Do not disturb", "rufus", "This is the start of your conversation with rufus.", "Message rufus"],
    ],
    [
      "one other with a status the app does not know",
      { type: "dm", memberIds: ["u_tamsin", "u_juniper"] },
      "dm:u_juniper__u_tamsin",
      [
        "Juniper Acre",
        "@juniper",
        "Juniper Acre",
        "This is the start of your conversation with Juniper Acre.",
        "Message Juniper Acre",
      ],
    ],
    [
      "a group, members that name nobody left out",
      { type: "dm", memberIds: ["u_tamsin", "u_rufus", "u_gone", "u_odile"] },
      "dm:u_gone__u_odile__u_rufus__u_tamsin",
      [
        "rufus, Odile Marsh",
        "2 people",
        "rufus, Odile Marsh",
        "This is the start of your group conversation with rufus, Odile Marsh.",
        "Message 2 people",
      ],
    ],
    [
      "a conversation whose other member was deleted",
      { type: "dm", memberIds: ["u_tamsin", "u_gone"] },
      "dm:u_gone__u_tamsin",
      ["Unknown user", "", "Unknown user", "This is the start of your conversation with this user.", "Message "],
    ],
  ])("gives the texts of %s", (_case, ref, key, expected) => {
    const info = describe_(ref);
    expect(info.key).toBe(key);
    expect(texts(info)).toEqual(expected);
  });

  it("shows a two-person conversation seen by a third user as a group of both", () => {
    const info = describe_({ type: "dm", memberIds: ["u_tamsin", "u_odile"] }, "u_rufus");
    expect(info.kind).toBe("group");
    expect(info.others.map((u) => u.id)).toEqual(["u_tamsin", "u_odile"]);
    expect([info.title, info.topic]).toEqual(["Tamsin Vale, Odile Marsh", "2 people"]);
  });

  it("lists a channel's found members in stored order", () => {
    expect(describe_({ type: "channel", id: "c_general" }).channelMembers.map((u) => u.id)).toEqual(["u_odile", "u_tamsin"]);
    expect(describe_({ type: "channel", id: "c_secret" }).channelMembers).toEqual([]);
  });

  it("reads malformed channel records from an import without failing", () => {
    const channels = [null, "c_general", { id: "c_broken", name: 7, topic: null, isPrivate: "yes", memberIds: "u_tamsin" }];
    const info = describe_({ type: "channel", id: "c_broken" }, "u_tamsin", channels);
    expect(info.kind).toBe("channel");
    expect(texts(info)).toEqual(["", "Add a topic", "# ", "This is the very beginning of the # channel.", "Message #"]);
    expect(info.isPrivate).toBe(false);
    expect(info.channelMembers).toEqual([]);
    expect(describe_({ type: "channel", id: "c_general" }, "u_tamsin", channels).kind).toBe("missing-channel");
  });
});
