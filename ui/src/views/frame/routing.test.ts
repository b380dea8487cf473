import { describe, expect, it } from "vitest";
import type { ConversationRef, WorkspaceState } from "../../store/model";
import { fallbackSelection, mainViewOf, RAIL_PLACEHOLDERS, SHORTCUT_PLACEHOLDERS } from "./routing";

function workspace(overrides: Partial<WorkspaceState> = {}): WorkspaceState {
  const user = (id: string) => ({
    id,
    name: id,
    displayName: id,
    title: "",
    avatarColor: "#e01e5a",
    avatar: null,
    status: "active" as const,
  });
  return {
    workspace: { name: "Test", logo: null },
    users: [user("u_me"), user("u_ann"), user("u_bo")],
    channels: [
      { id: "c_first", name: "first", topic: "", isPrivate: false, memberIds: [] },
      { id: "c_second", name: "second", topic: "", isPrivate: true, memberIds: [] },
    ],
    dmGroups: [],
    currentUserId: "u_me",
    messages: {},
    ...overrides,
  };
}

const channel = (id: string): ConversationRef => ({ type: "channel", id });
const dm = (...memberIds: string[]): ConversationRef => ({ type: "dm", memberIds });
const shortcut = (id: string): ConversationRef => ({ type: "shortcut", id });
const FIRST = channel("c_first");

describe("fallbackSelection", () => {
  it.each<[string, WorkspaceState, ConversationRef]>([
    ["an existing channel", workspace(), channel("c_second")],
    ["a conversation with an existing other member", workspace(), dm("u_me", "u_ann")],
    ["a conversation seen by its other member after a switch of user", workspace({ currentUserId: "u_ann" }), dm("u_me", "u_ann")],
    ["a conversation the current user is not in", workspace({ currentUserId: "u_bo" }), dm("u_me", "u_ann")],
    ["a group with one member left", workspace(), dm("u_me", "u_gone", "u_ann")],
    ["a shortcut", workspace(), shortcut("threads")],
    ["a shortcut in a workspace without channels", workspace({ channels: [] }), shortcut("drafts")],
    ["a missing channel when there is no channel", workspace({ channels: [] }), channel("c_gone")],
    ["the empty channel id when there is no channel", workspace({ channels: [] }), channel("")],
    ["a conversation without others when there is no channel", workspace({ channels: [] }), dm("u_me", "u_gone")],
  ])("keeps %s as the same object", (_case, state, ref) => {
    expect(fallbackSelection(state, ref)).toBe(ref);
  });

  it.each<[string, WorkspaceState, ConversationRef]>([
    ["a channel that is gone", workspace(), channel("c_gone")],
    ["a channel from an earlier workspace", workspace(), channel("c_general")],
    ["a conversation whose other member was deleted", workspace(), dm("u_me", "u_gone")],
    ["a conversation of the current user alone", workspace(), dm("u_me")],
    ["a group whose other members are all gone", workspace(), dm("u_me", "u_x", "u_y")],
    ["a channel id only an inherited property would match", workspace(), channel("constructor")],
  ])("moves %s to the first channel", (_case, state, ref) => {
    expect(fallbackSelection(state, ref)).toEqual(FIRST);
  });

  it("counts a user record only by its own id", () => {
    const state = workspace({ users: [{ name: "no id" } as never] });
    expect(fallbackSelection(state, dm("u_me", "u_ann"))).toEqual(FIRST);
  });

  it("settles when the first channel has no usable id", () => {
    const state = workspace({ channels: [{ name: "broken" } as never] });
    const moved = fallbackSelection(state, channel("c_gone"));
    expect(moved).toEqual(channel(""));
    expect(fallbackSelection(state, moved)).toBe(moved);
  });
});

describe("mainViewOf", () => {
  it("shows the rail's placeholder whatever is selected", () => {
    expect(mainViewOf("activity", channel("c_first"))).toEqual({ kind: "placeholder", placeholder: RAIL_PLACEHOLDERS.activity });
    expect(mainViewOf("files", shortcut("threads"))).toEqual({ kind: "placeholder", placeholder: RAIL_PLACEHOLDERS.files });
  });

  it("shows a shortcut's placeholder or the conversation at home", () => {
    expect(mainViewOf("home", shortcut("drafts"))).toEqual({ kind: "placeholder", placeholder: SHORTCUT_PLACEHOLDERS.drafts });
    const ref = dm("u_me", "u_ann");
    expect(mainViewOf("home", ref)).toEqual({ kind: "conversation", ref });
  });
});
