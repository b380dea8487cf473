import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Action } from "./actions";
import type { Message, WellFormedState, WorkspaceState } from "./model";
import { channelKey, dmKey, isWorkspaceState } from "./model";
import { deepFreeze } from "./freeze";
import { applyAction } from "./reducer";
import { createSeedState } from "./seed";
import { wellFormed } from "../../test/wellFormed";

const NOW = 1_750_000_000_000;
const GENERAL = channelKey("c_general");
const ONE_TO_ONE = "dm:u_odile__u_tamsin";
const PLANNING = "dm:u_odile__u_rufus__u_tamsin";
const LAUNCH = "dm:u_juniper__u_odile__u_rufus__u_tamsin";

type Member = keyof WorkspaceState;
const MEMBERS: Member[] = ["workspace", "users", "channels", "dmGroups", "currentUserId", "messages"];

function seed(): WellFormedState {
  return deepFreeze(createSeedState());
}

const ids = (records: readonly unknown[]) => records.map((record) => (record as { id: string }).id);
const memberIds = (state: WellFormedState, id: string) =>
  [...state.channels, ...state.dmGroups].find((record) => record.id === id)?.memberIds;
const firstId = (state: WellFormedState, key: string) => state.messages[key][0].id;

beforeEach(() => {
  vi.spyOn(Date, "now").mockReturnValue(NOW);
});

afterEach(() => {
  vi.restoreAllMocks();
});

interface Case {
  name: string;
  action: (state: WellFormedState) => Action;
  /** Top-level members that may be replaced; every other one must be the same object. */
  changes: Member[];
  check: (after: WellFormedState, before: WellFormedState) => void;
}

const newUser = {
  id: "u_new",
  name: "new",
  displayName: "New Person",
  title: "",
  avatarColor: "#14b8a6",
  avatar: null,
  status: "active" as const,
};

const cases: Case[] = [
  {
    name: "setWorkspace replaces the workspace whole",
    action: () => ({ type: "setWorkspace", workspace: { name: "Elsewhere", logo: "data:image/png;base64,AA==" } }),
    changes: ["workspace"],
    check: (after) => expect(after.workspace).toEqual({ name: "Elsewhere", logo: "data:image/png;base64,AA==" }),
  },
  {
    name: "addUser appends the user without comparing ids",
    action: () => ({ type: "addUser", user: { ...newUser, id: "u_tamsin" } }),
    changes: ["users"],
    check: (after, before) => {
      expect(ids(after.users)).toEqual([...ids(before.users), "u_tamsin"]);
      after.users.slice(0, -1).forEach((user, i) => expect(user).toBe(before.users[i]));
    },
  },
  {
    name: "editUser replaces the matching user in place and shares the others",
    action: () => ({ type: "editUser", user: { ...newUser, id: "u_rufus", displayName: "Rufus P." } }),
    changes: ["users"],
    check: (after, before) => {
      expect(after.users[2]).toEqual({ ...newUser, id: "u_rufus", displayName: "Rufus P." });
      after.users.forEach((user, i) => i !== 2 && expect(user).toBe(before.users[i]));
    },
  },
  {
    name: "editUser of an unknown id still gives a new state with the same users",
    action: () => ({ type: "editUser", user: { ...newUser, id: "u_nobody" } }),
    changes: ["users"],
    check: (after, before) => after.users.forEach((user, i) => expect(user).toBe(before.users[i])),
  },
  {
    name: "deleteUser of the current user makes the next one current and prunes the groups",
    action: () => ({ type: "deleteUser", userId: "u_tamsin" }),
    changes: ["users", "channels", "dmGroups", "currentUserId"],
    check: (after, before) => {
      expect(ids(after.users)).toEqual(["u_odile", "u_rufus", "u_juniper", "u_casimir", "u_wren"]);
      expect(after.currentUserId).toBe("u_odile");
      for (const channel of after.channels) expect(channel.memberIds).not.toContain("u_tamsin");
      expect(memberIds(after, "c_random")).toEqual(["u_odile", "u_rufus", "u_casimir"]);
      expect(after.dmGroups).toEqual([{ id: "d_launch", memberIds: ["u_odile", "u_rufus", "u_juniper"] }]);
      expect(dmKey(after.dmGroups[0].memberIds)).toBe("dm:u_juniper__u_odile__u_rufus");
      // Messages stay where they were, the launch message under its old key.
      expect(after.messages).toBe(before.messages);
      expect(after.messages[LAUNCH]).toHaveLength(1);
    },
  },
  {
    name: "deleteUser of a non-current user shares the records that did not hold the user",
    action: () => ({ type: "deleteUser", userId: "u_juniper" }),
    changes: ["users", "channels", "dmGroups"],
    check: (after, before) => {
      expect(after.currentUserId).toBe("u_tamsin");
      // Only c_general and c_design held u_juniper.
      expect(after.channels[1]).toBe(before.channels[1]);
      expect(after.channels[2]).toBe(before.channels[2]);
      expect(memberIds(after, "c_design")).toEqual(["u_tamsin", "u_wren"]);
      // d_launch now has d_planning's member set; both stay and share one key.
      expect(ids(after.dmGroups)).toEqual(["d_planning", "d_launch", "d_infra"]);
      expect(after.dmGroups[0]).toBe(before.dmGroups[0]);
      expect(dmKey(after.dmGroups[1].memberIds)).toBe(PLANNING);
      expect(after.dmGroups[1].memberIds).toEqual(["u_tamsin", "u_odile", "u_rufus"]);
    },
  },
  {
    name: "switchUser accepts an id that names nobody",
    action: () => ({ type: "switchUser", userId: "u_ghost" }),
    changes: ["currentUserId"],
    check: (after) => expect(after.currentUserId).toBe("u_ghost"),
  },
  {
    name: "switchUser to the current user still gives a new state",
    action: () => ({ type: "switchUser", userId: "u_tamsin" }),
    changes: [],
    check: (after) => expect(after.currentUserId).toBe("u_tamsin"),
  },
  {
    name: "addChannel appends the channel",
    action: () => ({
      type: "addChannel",
      channel: { name: "general", topic: "", isPrivate: true, memberIds: ["u_tamsin"], id: "c_new" },
    }),
    changes: ["channels"],
    check: (after, before) => {
      expect(ids(after.channels)).toEqual([...ids(before.channels), "c_new"]);
      after.channels.slice(0, -1).forEach((channel, i) => expect(channel).toBe(before.channels[i]));
    },
  },
  {
    name: "ensureDmGroup appends a group with a new member set",
    action: () => ({ type: "ensureDmGroup", group: { id: "d_new", memberIds: ["u_wren", "u_rufus", "u_odile"] } }),
    changes: ["dmGroups"],
    check: (after, before) => {
      expect(after.dmGroups.at(-1)).toEqual({ id: "d_new", memberIds: ["u_wren", "u_rufus", "u_odile"] });
      after.dmGroups.slice(0, -1).forEach((group, i) => expect(group).toBe(before.dmGroups[i]));
    },
  },
  {
    name: "sendMessage appends to the list under its key and shares the other lists",
    action: () => ({ type: "sendMessage", key: PLANNING, message: { id: "m_new", authorId: "u_rufus", text: "Hi", ts: 5 } }),
    changes: ["messages"],
    check: (after, before) => {
      expect(ids(after.messages[PLANNING])).toEqual([...ids(before.messages[PLANNING]), "m_new"]);
      expect(after.messages[PLANNING].at(-1)).toEqual({ id: "m_new", authorId: "u_rufus", text: "Hi", ts: 5 });
      for (const key of Object.keys(before.messages)) {
        if (key !== PLANNING) expect(after.messages[key]).toBe(before.messages[key]);
      }
      expect(Object.keys(after.messages)).toEqual(Object.keys(before.messages));
    },
  },
  {
    name: "sendMessage under a key without a list creates the list at the end",
    action: () => ({ type: "sendMessage", key: "dm:u_rufus__u_wren", message: { id: "m_1", authorId: "u_wren", text: "Yo", ts: 1 } }),
    changes: ["messages"],
    check: (after) => {
      expect(after.messages["dm:u_rufus__u_wren"]).toEqual([{ id: "m_1", authorId: "u_wren", text: "Yo", ts: 1 }]);
      expect(Object.keys(after.messages).at(-1)).toBe("dm:u_rufus__u_wren");
    },
  },
  {
    name: "editMessage replaces the text and stamps the edit time, keeping member order",
    action: (state) => ({ type: "editMessage", key: GENERAL, messageId: state.messages[GENERAL][1].id, text: "Notes are up." }),
    changes: ["messages"],
    check: (after, before) => {
      const edited = after.messages[GENERAL][1];
      expect(edited).toEqual({ ...before.messages[GENERAL][1], text: "Notes are up.", editedTs: NOW });
      expect(Object.keys(edited)).toEqual(["id", "authorId", "text", "ts", "editedTs"]);
      expect(after.messages[GENERAL][0]).toBe(before.messages[GENERAL][0]);
      expect(after.messages[ONE_TO_ONE]).toBe(before.messages[ONE_TO_ONE]);
    },
  },
  {
    name: "editMessage with an unknown id gives a new, equal list",
    action: () => ({ type: "editMessage", key: GENERAL, messageId: "m_nope", text: "x" }),
    changes: ["messages"],
    check: (after, before) => {
      expect(after.messages[GENERAL]).toEqual(before.messages[GENERAL]);
      after.messages[GENERAL].forEach((message, i) => expect(message).toBe(before.messages[GENERAL][i]));
    },
  },
  {
    name: "editMessage under a key without a list stores an empty list there",
    action: () => ({ type: "editMessage", key: "channel:c_none", messageId: "m_nope", text: "x" }),
    changes: ["messages"],
    check: (after) => expect(after.messages["channel:c_none"]).toEqual([]),
  },
  {
    name: "toggleReaction adds a reactions map at the end of a message without one",
    action: (state) => ({
      type: "toggleReaction",
      key: ONE_TO_ONE,
      messageId: firstId(state, ONE_TO_ONE),
      emoji: "🎉",
      userId: "u_tamsin",
    }),
    changes: ["messages"],
    check: (after, before) => {
      const message = after.messages[ONE_TO_ONE][0];
      expect(message.reactions).toEqual({ "🎉": ["u_tamsin"] });
      expect(Object.keys(message)).toEqual(["id", "authorId", "text", "ts", "reactions"]);
      expect(after.messages[ONE_TO_ONE][1]).toBe(before.messages[ONE_TO_ONE][1]);
    },
  },
  {
    name: "toggleReaction under a key without a list stores an empty list there",
    action: () => ({ type: "toggleReaction", key: "dm:x__y", messageId: "m", emoji: "👍", userId: "u_tamsin" }),
    changes: ["messages"],
    check: (after) => expect(after.messages["dm:x__y"]).toEqual([]),
  },
  {
    name: "replaceState gives the payload itself, untested",
    action: () => ({ type: "replaceState", state: REPLACEMENT }),
    changes: MEMBERS,
    check: (after) => expect(after).toBe(REPLACEMENT),
  },
  {
    name: "reset gives a fresh seed with new message ids",
    action: () => ({ type: "reset" }),
    changes: MEMBERS,
    check: (after, before) => {
      const strip = (state: WellFormedState) =>
        Object.values(state.messages).map((list) => list.map(({ authorId, text }) => ({ authorId, text })));
      expect({ ...after, messages: null }).toEqual({ ...before, messages: null });
      expect(strip(after)).toEqual(strip(before));
      expect(firstId(after, GENERAL)).not.toBe(firstId(before, GENERAL));
    },
  },
];

const REPLACEMENT: WellFormedState = {
  workspace: { name: "", logo: null },
  users: [],
  channels: [],
  dmGroups: [],
  currentUserId: "nobody",
  messages: {},
};

describe("applyAction", () => {
  it.each(cases.map((c) => [c.name, c] as const))("%s", (_name, { action, changes, check }) => {
    const before = seed();
    const after = applyAction(before, action(before));
    expect(after).not.toBe(before);
    for (const member of MEMBERS) {
      if (!changes.includes(member)) expect(after[member], member).toBe(before[member]);
    }
    check(wellFormed(after), before);
  });

  it.each<[string, (state: WellFormedState) => Action]>([
    [
      "ensureDmGroup of an existing member set in another order",
      () => ({
        type: "ensureDmGroup",
        group: { id: "d_again", memberIds: ["u_odile", "u_tamsin", "u_rufus"] },
      }),
    ],
    ["an unknown action type", () => ({ type: "renameEverything" }) as unknown as Action],
  ])("gives back the old state itself for %s", (_name, action) => {
    const before = seed();
    expect(applyAction(before, action(before))).toBe(before);
  });

  it("deleting the only user leaves no users and the current id unchanged", () => {
    const before = deepFreeze({ ...REPLACEMENT, users: [newUser], currentUserId: "u_new" });
    const after = applyAction(before, { type: "deleteUser", userId: "u_new" });
    expect(after.users).toEqual([]);
    expect(after.currentUserId).toBe("u_new");
  });
});

describe("toggleReaction order", () => {
  const message: Message = { id: "m_1", authorId: "u_a", text: "t", ts: 1 };
  const start = (reactions?: Message["reactions"]): WorkspaceState =>
    deepFreeze({ ...REPLACEMENT, messages: { k: [reactions ? { ...message, reactions } : message] } });
  const toggle = (state: WorkspaceState, emoji: string, userId: string) =>
    applyAction(state, { type: "toggleReaction", key: "k", messageId: "m_1", emoji, userId });
  const reactionsAfter = (state: WorkspaceState, ...steps: [string, string][]) =>
    wellFormed(steps.reduce((s, [emoji, user]) => toggle(s, emoji, user), state)).messages.k[0].reactions;

  it.each<[string, Message["reactions"] | undefined, [string, string][], Message["reactions"]]>([
    [
      "the same toggle twice leaves a present, empty map",
      undefined,
      [
        ["👍", "u_a"],
        ["👍", "u_a"],
      ],
      {},
    ],
    [
      "a second user goes after the first",
      undefined,
      [
        ["👍", "u_a"],
        ["👍", "u_b"],
      ],
      { "👍": ["u_a", "u_b"] },
    ],
    [
      "the first user leaving keeps the emoji in place",
      { "👍": ["u_a", "u_b"], "🎉": ["u_a"] },
      [["👍", "u_a"]],
      { "👍": ["u_b"], "🎉": ["u_a"] },
    ],
    [
      "an emptied emoji goes, the others keep their order",
      { "👀": ["u_b"], "👍": ["u_a"], "🎉": ["u_b"] },
      [["👍", "u_a"]],
      { "👀": ["u_b"], "🎉": ["u_b"] },
    ],
    ["a new emoji goes last", { "🎉": ["u_b"] }, [["👍", "u_a"]], { "🎉": ["u_b"], "👍": ["u_a"] }],
    [
      "an emptied emoji that comes back goes last",
      { "👍": ["u_a"], "🎉": ["u_b"] },
      [
        ["👍", "u_a"],
        ["👍", "u_a"],
      ],
      { "🎉": ["u_b"], "👍": ["u_a"] },
    ],
  ])("%s", (_name, initial, steps, expected) => {
    const result = reactionsAfter(start(initial), ...steps);
    expect(result).toEqual(expected);
    expect(Object.keys(result!)).toEqual(Object.keys(expected!));
  });

  it("toggles only the messages with the id, every one of them", () => {
    const state = deepFreeze({
      ...REPLACEMENT,
      messages: { k: [message, { ...message, id: "m_2" }, { ...message, text: "same id" }] },
    });
    const after = wellFormed(toggle(state, "👍", "u_a"));
    expect(after.messages.k.map((m) => m.reactions)).toEqual([{ "👍": ["u_a"] }, undefined, { "👍": ["u_a"] }]);
    expect(after.messages.k[1]).toBe(state.messages.k[1]);
  });
});

describe("a messages value that is a JSON array", () => {
  // Accepted by the validity test: it acts as a map keyed "0", "1", … until
  // the first change to messages turns it into an ordinary map.
  const withArray = (): WorkspaceState => ({
    ...createSeedState(),
    messages: [[{ id: "m_old", authorId: "u_odile", text: "kept", ts: 1 }]] as unknown as WorkspaceState["messages"],
  });

  it("loads unchanged and becomes a map of the index keys and the new key on the first send", () => {
    const state = withArray();
    expect(isWorkspaceState(JSON.parse(JSON.stringify(state)))).toBe(true);
    const message = { id: "m_new", authorId: "u_tamsin", text: "hi", ts: 2 };
    const next = applyAction(state, { type: "sendMessage", key: "channel:c_general", message });
    expect(Array.isArray(next.messages)).toBe(false);
    expect(JSON.parse(JSON.stringify(next.messages))).toEqual({
      "0": [{ id: "m_old", authorId: "u_odile", text: "kept", ts: 1 }],
      "channel:c_general": [message],
    });
  });

  it("reads an index key as a conversation key", () => {
    const next = wellFormed(applyAction(withArray(), { type: "editMessage", key: "0", messageId: "m_old", text: "edited" }));
    expect(next.messages["0"][0]).toMatchObject({ text: "edited" });
  });
});

describe("messages addressed by their place in the list", () => {
  // Records a stored or imported file may hold: two without an id, one whose
  // id another shares, and entries that are not records at all.
  const list = (): unknown[] => [
    { authorId: "u_a", text: "no id 1", ts: 1 },
    "not a record",
    { authorId: "u_a", text: "no id 2", ts: 2 },
    { id: "m_twin", authorId: "u_a", text: "twin 1", ts: 3 },
    { id: "m_twin", authorId: "u_a", text: "twin 2", ts: 4, reactions: { "👍": ["u_b", 7, null, { x: 1 }] } },
    null,
  ];
  const state = () => deepFreeze({ ...REPLACEMENT, messages: { k: list() as Message[] } });
  // The entries under "k", for reading the records among them.
  const entries = (state: WorkspaceState) => state.messages.k as Message[];
  const edit = (position: number, messageId = ""): Action => ({ type: "editMessage", key: "k", messageId, position, text: "edited" });
  const react = (position: number, emoji: string, userId: string): Action => ({
    type: "toggleReaction",
    key: "k",
    messageId: "",
    position,
    emoji,
    userId,
  });

  it.each<[string, Action, number | null, (message: Message) => void]>([
    [
      "an edit of the first id-less message",
      edit(0),
      0,
      (m) => expect(m).toEqual({ authorId: "u_a", text: "edited", ts: 1, editedTs: NOW }),
    ],
    ["an edit of the second id-less message", edit(2), 2, (m) => expect(m.text).toBe("edited")],
    ["an edit of one of two messages sharing an id", edit(3, "m_twin"), 3, (m) => expect(m.text).toBe("edited")],
    ["a reaction to an id-less message", react(0, "🎉", "u_b"), 0, (m) => expect(m.reactions).toEqual({ "🎉": ["u_b"] })],
    [
      "a reaction added beside entries that are not ids",
      react(4, "👍", "u_c"),
      4,
      (m) => expect(m.reactions).toEqual({ "👍": ["u_b", 7, null, { x: 1 }, "u_c"] }),
    ],
    [
      "a reaction taken back beside entries that are not ids",
      react(4, "👍", "u_b"),
      4,
      (m) => expect(m.reactions).toEqual({ "👍": [7, null, { x: 1 }] }),
    ],
    ["an edit at a place holding text", edit(1), null, () => {}],
    ["an edit at a place holding null", edit(5), null, () => {}],
    ["an edit at a place past the end", edit(9), null, () => {}],
    ["an edit at the place -1 (a record no longer in the list)", edit(-1), null, () => {}],
  ])("%s changes that record alone", (_name, action, changed, check) => {
    const before = state();
    const after = applyAction(before, action);
    entries(after).forEach((message, index) => {
      if (index === changed) check(message);
      else expect(message, `entry ${index}`).toBe(before.messages.k[index]);
    });
    expect(after.messages.k).toHaveLength(before.messages.k.length);
  });

  it("by id alone, a message without an id is never matched", () => {
    const before = state();
    const after = applyAction(before, { type: "editMessage", key: "k", messageId: undefined as unknown as string, text: "x" });
    entries(after).forEach((message, index) => expect(message).toBe(before.messages.k[index]));
  });

  it("an emptied list that still holds entries that are not ids is kept", () => {
    const before = deepFreeze({
      ...REPLACEMENT,
      messages: { k: [{ id: "m", authorId: "u", text: "t", ts: 1, reactions: { "👍": [0, "u_a"] } }] as never },
    });
    const after = applyAction(before, { type: "toggleReaction", key: "k", messageId: "m", emoji: "👍", userId: "u_a" });
    expect(entries(after)[0].reactions).toEqual({ "👍": [0] });
  });
});
