// A stored or imported state passes the validity test without its records
// being looked at. This fixture has every kind of wrong shape at once; loading
// it and applying any action must neither throw nor lose the rest of it.
import { describe, expect, it } from "vitest";
import type { KeyValueStore } from "../platform/services";
import type { Action } from "./actions";
import type { WorkspaceState } from "./model";
import { loadState } from "../../test/plainPersistence";
import { memberIdsOf, messageList, ownValue, reactionsOf, reactorsOf, userById, userText } from "./records";
import { applyAction } from "./reducer";
import { MALFORMED_STATE_TEXT as FIXTURE } from "../../test/malformedFixture";
import { exportText } from "../transfer/exportFile";
import { importFile } from "../transfer/importFile";

const parse = () => JSON.parse(FIXTURE) as WorkspaceState;
const storageWith = (text: string): KeyValueStore => ({ get: () => text, set: () => {} });
const MIXED = "channel:c_mixed";

const message = (id: string) => ({ id, authorId: "u_ok", text: "new", ts: 9 });
const user = (id: string) => ({
  id,
  name: "n",
  displayName: "N",
  title: "",
  avatarColor: "#000000",
  avatar: null,
  status: "dnd" as const,
});

const ACTIONS: [string, Action][] = [
  ["setWorkspace", { type: "setWorkspace", workspace: { name: "Fixed", logo: null } }],
  ["addUser", { type: "addUser", user: user("u_new") }],
  ["editUser of __proto__", { type: "editUser", user: user("__proto__") }],
  ["editUser of constructor", { type: "editUser", user: user("constructor") }],
  ["deleteUser of u_ok", { type: "deleteUser", userId: "u_ok" }],
  ["deleteUser of __proto__", { type: "deleteUser", userId: "__proto__" }],
  ["deleteUser of toString", { type: "deleteUser", userId: "toString" }],
  ["switchUser to constructor", { type: "switchUser", userId: "constructor" }],
  ["addChannel", { type: "addChannel", channel: { name: "n", topic: "", isPrivate: false, memberIds: [], id: "c_new" } }],
  ["ensureDmGroup of a new set", { type: "ensureDmGroup", group: { id: "d_new", memberIds: ["a", "b", "c"] } }],
  ["sendMessage under __proto__", { type: "sendMessage", key: "__proto__", message: message("m_1") }],
  ["sendMessage under a non-list", { type: "sendMessage", key: "constructor", message: message("m_2") }],
  ["sendMessage under hasOwnProperty", { type: "sendMessage", key: "hasOwnProperty", message: message("m_3") }],
  ["editMessage among non-records", { type: "editMessage", key: MIXED, messageId: "hasOwnProperty", text: "e" }],
  ["editMessage under an object", { type: "editMessage", key: "toString", messageId: "m_t", text: "e" }],
  ["editMessage under null", { type: "editMessage", key: "dm:none", messageId: "x", text: "e" }],
  ["toggleReaction on a non-map", { type: "toggleReaction", key: MIXED, messageId: "hasOwnProperty", emoji: "👍", userId: "u_ok" }],
  ["toggleReaction of __proto__", { type: "toggleReaction", key: MIXED, messageId: "m_r", emoji: "__proto__", userId: "u_ok" }],
  ["toggleReaction of toString", { type: "toggleReaction", key: MIXED, messageId: "m_r", emoji: "toString", userId: "u_ok" }],
  ["toggleReaction of constructor", { type: "toggleReaction", key: MIXED, messageId: "m_r", emoji: "constructor", userId: "u_ok" }],
  ["toggleReaction of valueOf", { type: "toggleReaction", key: MIXED, messageId: "m_r", emoji: "valueOf", userId: "u_b" }],
];

describe("a state with malformed records", () => {
  it("loads from storage exactly as stored and imports with only the usual repairs", () => {
    const loaded = loadState(storageWith(FIXTURE));
    expect(loaded).toEqual(parse());
    expect(Object.keys(loaded.messages)).toContain("__proto__");
    expect(Object.getPrototypeOf(loaded.messages)).toBe(Object.prototype);

    const result = importFile(FIXTURE);
    if (!result.ok) throw new Error(result.message);
    const imported = result.state;
    expect(imported.currentUserId).toBe("u_ok");
    expect(imported.users.slice(0, 4)).toEqual(parse().users.slice(0, 4));
    expect(imported.users[4]).toEqual({ name: "no id", avatar: null });
    expect(imported.users[5]).toEqual(parse().users[5]);
    expect(imported.users[6]).toEqual({ id: "__proto__", name: "proto", avatar: null });
    expect(imported.workspace.logo).toBe("javascript:alert(1)");
    expect(result.summary).toEqual({ workspaceName: "Odd", users: 8, channels: 5, groupDms: 4, messages: 6 });
    expect(importFile(exportText(imported))).toEqual({ ok: true, summary: result.summary, state: imported });
  });

  it("reads records through the defensive readers without trusting inherited keys", () => {
    const state = parse();
    expect(userById(state.users, "toString")).toBeUndefined();
    expect(userText(userById(state.users, "__proto__"), "name")).toBe("proto");
    expect(messageList(state.messages, "constructor")).toEqual([]);
    expect(messageList(state.messages, "valueOf")).toEqual([]);
    expect(memberIdsOf(state.channels[0])).toEqual([]);
    expect(memberIdsOf(state.channels[1])).toEqual([]);
    expect(memberIdsOf(state.channels[2])).toEqual(["u_ok", "__proto__"]);
    expect(memberIdsOf(state.channels[3])).toEqual([]);
    const mixed = messageList(state.messages, MIXED);
    const reactions = reactionsOf(mixed[4]);
    expect(reactorsOf(reactions, "__proto__")).toEqual(["u_ok"]);
    expect(reactorsOf(reactions, "toString")).toEqual([]);
    expect(reactorsOf(reactions, "constructor")).toEqual(["u_b"]);
    expect(reactorsOf(reactions, "hasOwnProperty")).toEqual([]);
    expect(reactionsOf(mixed[3])).toEqual({});
    // A list of strings is handed back as it is, so readers can memoise on it.
    const ids = ownValue(state.dmGroups[1], "memberIds");
    expect(memberIdsOf(state.dmGroups[1])).toBe(ids);
  });

  it.each(ACTIONS)("survives %s and keeps the rest", (_name, action) => {
    const before = parse();
    const after = applyAction(before, action);
    expect(() => JSON.stringify(after)).not.toThrow();
    expect((after as unknown as Record<string, unknown>).extension).toEqual({ kept: true });
    expect(after.workspace.name).toBe(action.type === "setWorkspace" ? "Fixed" : "Odd");
    // Every list and record is still there unless the action removes or replaces it.
    for (const key of Object.keys(before.messages)) {
      const touched = "key" in action && action.key === key;
      if (!touched) expect(after.messages[key]).toBe(before.messages[key]);
    }
    const userCount =
      action.type === "deleteUser"
        ? before.users.filter((u) => (u as { id?: unknown })?.id !== action.userId).length
        : before.users.length + (action.type === "addUser" ? 1 : 0);
    expect(after.users).toHaveLength(userCount);
    for (const record of before.channels) {
      if (memberIdsOf(record).length === 0) expect(after.channels).toContain(record);
    }
  });

  it("keeps every record through a run of all the actions", () => {
    let state = parse();
    for (const [, action] of ACTIONS) state = applyAction(state, action);
    expect(state.workspace).toEqual({ name: "Fixed", logo: null });
    expect(state.users.slice(0, 5)).toEqual(parse().users.slice(0, 5));
    expect(state.users.map((u) => (u as { id?: string })?.id)).toEqual([
      undefined,
      undefined,
      undefined,
      undefined,
      undefined,
      "constructor",
      "u_new",
    ]);
    expect(state.currentUserId).toBe("constructor");
    expect(state.channels.map((c) => memberIdsOf(c))).toEqual([[], [], [], [], [], []]);
    expect(state.channels).toHaveLength(6);
    // Groups without a member list stay; d_special fell below three members.
    expect(state.dmGroups.map((g) => (g as { id?: string })?.id ?? g)).toEqual(["d_nomembers", 5, "d_new"]);
    const idsUnder = (key: string) => messageList(state.messages, key).map((m) => ownValue(m, "id"));
    expect(idsUnder("__proto__")).toEqual(["m_p", "m_1"]);
    expect(idsUnder("constructor")).toEqual(["m_2"]);
    expect(idsUnder("hasOwnProperty")).toEqual(["m_3"]);
    expect(state.messages["toString"]).toEqual([]);
    expect(state.messages["dm:none"]).toEqual([]);
    const mixed = messageList(state.messages, MIXED);
    expect(mixed.slice(0, 3)).toEqual([null, 5, "text"]);
    expect(mixed[3]).toMatchObject({ text: "e", reactions: { "👍": ["u_ok"] } });
    expect(ownValue(mixed[4], "reactions")).toEqual({
      toString: ["u_ok"],
      constructor: [7, { toString: 1 }, "u_b", "u_ok"],
      valueOf: ["u_b"],
    });
    expect(Object.getPrototypeOf(state.messages)).toBe(Object.prototype);
  });
});
