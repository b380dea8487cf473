import { describe, expect, it } from "vitest";
import type { Message, WorkspaceState } from "./model";
import {
  channelText,
  hasId,
  isEdited,
  isIdentified,
  isPrivateChannel,
  messageText,
  ownText,
  userById,
  usersById,
  userText,
  workspaceLogo,
} from "./records";
import { createSeedState } from "./seed";

describe("ownText", () => {
  it.each([
    [{ title: "Lead" }, "Lead"],
    [{ title: 42 }, ""],
    [{ title: null }, ""],
    [{}, ""],
    [null, ""],
    [Object.create({ title: "inherited" }), ""],
  ])("reads %o", (record, text) => {
    expect(ownText(record, "title")).toBe(text);
  });
});

describe("the records of a state", () => {
  it("give no member without a reader, so a view cannot read one unchecked", () => {
    const state: WorkspaceState = createSeedState();
    const user = state.users[0];
    // @ts-expect-error: a stored user may be any JSON value; `userText` reads its name.
    void user.name;
    // @ts-expect-error: a user found by id is only known to have a text id.
    void userById(state.users, "u_tamsin")?.displayName;
    // @ts-expect-error: a message list may be no list at all; `messageList` reads it.
    void state.messages["channel:c_general"].length;
    // @ts-expect-error: only members that hold text are read as text.
    void channelText(state.channels[0], "memberIds");
    expect(userText(user, "name")).toBe("tamsin");
    expect(userText(userById(state.users, "u_tamsin"), "displayName")).toBe("Tamsin Vale");
  });

  it.each<[string, unknown, string, boolean]>([
    ["a well-formed user", { id: "u_a", name: "ann" }, "ann", true],
    ["a name that is not text", { id: "u_a", name: 7 }, "", true],
    ["an id that is not text", { id: 7, name: "ann" }, "ann", false],
    ["members only inherited", Object.create({ id: "u_a", name: "ann" }), "", false],
    ["null", null, "", false],
    ["text", "u_a", "", false],
    ["a list", ["u_a"], "", false],
  ])("reads %s without failing", (_case, record, name, identified) => {
    expect(userText(record as WorkspaceState["users"][number], "name")).toBe(name);
    expect(isIdentified(record)).toBe(identified);
    expect(hasId(record, "u_a")).toBe(identified);
  });

  it("reads privacy and the logo only when they have their types", () => {
    expect([true, "true", 1, null].map((isPrivate) => isPrivateChannel({ isPrivate }))).toEqual([true, false, false, false]);
    expect(isPrivateChannel(null)).toBe(false);
    expect(workspaceLogo({ name: "", logo: "data:image/png;base64,AA==" })).toBe("data:image/png;base64,AA==");
    expect(workspaceLogo({ name: "", logo: 5 })).toBeNull();
    expect(workspaceLogo({ name: "" })).toBeNull();
  });
});

describe("message field readers", () => {
  const m = (fields: Record<string, unknown>) => fields as unknown as Message;

  it.each([
    [{ text: "hi", editedTs: 5 }, "hi", true],
    [{ text: "hi" }, "hi", false],
    [{ text: 12, editedTs: "yesterday" }, "", false],
    [{ text: null, editedTs: null }, "", false],
  ])("read %j as text %j, edited %j", (fields, text, edited) => {
    expect(messageText(m(fields))).toBe(text);
    expect(isEdited(m(fields))).toBe(edited);
  });
});

describe("userById", () => {
  it("finds the first user with an id, as a search of the list would, from one index per list", () => {
    const first = { id: "u_a", name: "first" };
    const users = [null, { id: 7 }, first, { id: "u_a", name: "second" }, Object.create({ id: "u_b" })];
    expect(userById(users, "u_a")).toBe(first);
    expect(userById(users, "u_b")).toBeUndefined();
    expect(userById(users, "toString")).toBeUndefined();
    expect(usersById(users)).toBe(usersById(users));
    expect(usersById([...users])).not.toBe(usersById(users));
  });
});
