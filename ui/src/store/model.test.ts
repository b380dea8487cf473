import { describe, expect, it, vi } from "vitest";
import type { ConversationRef } from "./model";
import { AVATAR_COLORS, conversationKey, dmKey, isWorkspaceState, otherMemberIds, randomAvatarColor } from "./model";

describe("conversation keys", () => {
  it("files a direct conversation under its member set, whatever the order, without reordering the argument", () => {
    const a = ["u_tamsin", "u_odile"];
    const b = ["u_odile", "u_tamsin"];
    expect(dmKey(a)).toBe("dm:u_odile__u_tamsin");
    expect(dmKey(b)).toBe("dm:u_odile__u_tamsin");
    expect(a).toEqual(["u_tamsin", "u_odile"]);
    expect(dmKey(["u_tamsin", "u_odile", "u_rufus", "u_juniper"])).toBe("dm:u_juniper__u_odile__u_rufus__u_tamsin");
  });

  it("sorts by UTF-16 code units, not by locale or case", () => {
    // A locale compare would put "a" before "B" and "é" next to "e".
    expect(dmKey(["a", "B", "é", "f"])).toBe("dm:B__a__f__é");
    // U+FF5E sorts after a surrogate pair's high half U+D83D in code-unit order.
    expect(dmKey(["\uff5e", "\u{1F600}"])).toBe("dm:\u{1F600}__\uff5e");
  });

  it.each<[ConversationRef, string]>([
    [{ type: "channel", id: "c_general" }, "channel:c_general"],
    [{ type: "dm", memberIds: ["u_b", "u_a"] }, "dm:u_a__u_b"],
    [{ type: "shortcut", id: "threads" }, "shortcut:threads"],
  ])("conversationKey(%j) is %s", (ref, key) => {
    expect(conversationKey(ref)).toBe(key);
  });
});

describe("otherMemberIds", () => {
  it("drops every entry of the user and keeps the order; returns a copy", () => {
    const ids = ["u_a", "u_me", "u_b", "u_me"];
    expect(otherMemberIds(ids, "u_me")).toEqual(["u_a", "u_b"]);
    const copy = otherMemberIds(ids, "u_x");
    expect(copy).toEqual(ids);
    expect(copy).not.toBe(ids);
  });

  it("reads a missing member list as empty", () => {
    expect(otherMemberIds(undefined as unknown as string[], "u_me")).toEqual([]);
  });
});

describe("newId", () => {
  it("shares one counter between prefixes and writes the time in base 36", async () => {
    vi.resetModules();
    vi.useFakeTimers({ now: 1_700_000_000_000 });
    try {
      const { newId } = await import("./model");
      expect(newId("m")).toBe("m_loyw3v28_1");
      expect(newId("m")).toBe("m_loyw3v28_2");
      expect(newId("m")).toBe("m_loyw3v28_3");
      expect(newId("u")).toBe("u_loyw3v28_4");
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("avatar palette", () => {
  it.each([
    [0, "#e01e5a"],
    [0.125, "#36c5f0"],
    [0.999999, "#14b8a6"],
  ])("random %f picks %s", (r, colour) => {
    vi.spyOn(Math, "random").mockReturnValue(r);
    expect(randomAvatarColor()).toBe(colour);
  });

  it("has the eight colours in order", () => {
    expect(AVATAR_COLORS).toEqual(["#e01e5a", "#36c5f0", "#2eb67d", "#ecb22e", "#7c3aed", "#0ea5e9", "#f97316", "#14b8a6"]);
  });
});

describe("isWorkspaceState", () => {
  const minimal = () => ({
    workspace: { name: "" },
    users: [],
    channels: [],
    dmGroups: [],
    currentUserId: "",
    messages: {},
  });
  const without = (key: string) => {
    const v: Record<string, unknown> = minimal();
    delete v[key];
    return v;
  };
  const with_ = (patch: Record<string, unknown>) => ({ ...minimal(), ...patch });

  it.each<[string, unknown, boolean]>([
    ["empty lists, empty name and empty current user", minimal(), true],
    ["records of the wrong shape inside the lists", with_({ users: [1, null, "x"], messages: { k: 5 } }), true],
    ["extra members", with_({ extra: true }), true],
    ["a messages array (acts as a map of index keys)", with_({ messages: [[]] }), true],
    ["null", null, false],
    ["a string", "state", false],
    ["an array", [minimal()], false],
    ["users missing", without("users"), false],
    ["dmGroups missing", without("dmGroups"), false],
    ["workspace.name a number", with_({ workspace: { name: 3 } }), false],
    ["workspace an array", with_({ workspace: [] }), false],
    ["channels an object", with_({ channels: {} }), false],
    ["currentUserId null", with_({ currentUserId: null }), false],
    ["messages null", with_({ messages: null }), false],
    ["messages a string", with_({ messages: "x" }), false],
  ])("%s → %s", (_, value, expected) => {
    expect(isWorkspaceState(value)).toBe(expected);
  });
});
