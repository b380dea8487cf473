import { describe, expect, it } from "vitest";
import { MAX_NESTING } from "../store/jsonText";
import type { WorkspaceState } from "../store/model";
import { createSeedState } from "../store/seed";
import { minimalState } from "../../test/transferFixtures";
import { exportText } from "./exportFile";
import { importFile, summarizeState, type ImportFailureKind } from "./importFile";

const NOT_JSON = "That file isn't valid JSON.";
const NOT_CONFIG = "This doesn't look like a Murmurel configuration.";
const KIND_OF: Record<string, ImportFailureKind> = { [NOT_JSON]: "notJson", [NOT_CONFIG]: "notConfiguration" };

/** The imported state, or a throw with the failure's text. */
function parseImport(content: string | Uint8Array): WorkspaceState {
  const result = importFile(content);
  if (!result.ok) throw new Error(result.message);
  return result.state;
}

describe("importFile", () => {
  const bare = JSON.stringify(minimalState({ workspace: { name: "Bare", logo: null } }));

  it.each([
    ["zero bytes", "", NOT_JSON],
    ["white space only", " \n", NOT_JSON],
    ["truncated JSON", bare.slice(0, -1), NOT_JSON],
    ["a leading byte-order mark left in the text", `\uFEFF${bare}`, NOT_JSON],
    ["null", "null", NOT_CONFIG],
    ["a number", "4", NOT_CONFIG],
    ["an array", "[]", NOT_CONFIG],
    ["a document whose state is null", '{"app":"murmurel","version":4,"state":null}', NOT_CONFIG],
    ["a document whose state fails the test", '{"state":{"workspace":{"name":1}}}', NOT_CONFIG],
    ["a state without dmGroups", JSON.stringify({ ...JSON.parse(bare), dmGroups: undefined }), NOT_CONFIG],
  ])("rejects %s", (_label, text, message) => {
    expect(importFile(text)).toEqual({ ok: false, kind: KIND_OF[message], message });
  });

  it.each([
    ["a bare state", bare],
    ["an export document", `{"app":"murmurel","version":4,"exportedAt":"x","state":${bare}}`],
    ["another app at version 3", `{"app":"other","version":3,"state":${bare}}`],
    ["a state whose own state member is falsy", JSON.stringify({ ...JSON.parse(bare), state: 0 })],
    ["a state with surrounding white space", `\n ${bare} \n`],
  ])("accepts %s", (_label, text) => {
    expect(parseImport(text).workspace.name).toBe("Bare");
  });

  it("rejects JSON nested too deeply to be saved again", () => {
    const deep = "[".repeat(100_000) + "]".repeat(100_000);
    const text = JSON.stringify(minimalState()).replace('"messages":{}', `"messages":{},"extra":${deep}`);
    expect(() => parseImport(text)).toThrow(new Error(NOT_CONFIG));
  });

  // Where each writer gives up depends on the engine and its stack, so the
  // check is that an import at any depth is either refused or can be both
  // saved and exported.
  it.each([1_000, 2_000, 3_000, 4_000, 6_000, 10_000])("refuses JSON nested %i deep unless it saves and exports", (depth) => {
    const deep = "[".repeat(depth) + "]".repeat(depth);
    const text = JSON.stringify(minimalState()).replace('"messages":{}', `"messages":{},"extra":${deep}`);
    let state: WorkspaceState;
    try {
      state = parseImport(text);
    } catch (error) {
      expect(error).toEqual(new Error(NOT_CONFIG));
      return;
    }
    expect(() => JSON.stringify(state)).not.toThrow();
    expect(() => exportText(state)).not.toThrow();
  });

  // The export file wraps the state in a document, so the document and the
  // state take two of the levels.
  it.each([
    [MAX_NESTING - 2, "accepts"],
    [MAX_NESTING - 1, "refuses"],
  ])("%i lists deep inside a state, %s the file", (depth, outcome) => {
    const deep = "[".repeat(depth) + "]".repeat(depth);
    const text = JSON.stringify(minimalState()).replace('"messages":{}', `"messages":{},"extra":${deep}`);
    if (outcome === "accepts") expect(exportText(parseImport(text))).toContain('"extra": [');
    else expect(() => parseImport(text)).toThrow(new Error(NOT_CONFIG));
  });

  it("makes the first user current when the current user names nobody", () => {
    const state = parseImport(
      JSON.stringify(
        minimalState({
          users: ["not a user", { id: 7 }, { id: "u_a", name: "a" }, { id: "u_b", name: "b" }] as unknown as WorkspaceState["users"],
          currentUserId: "u_gone",
        }),
      ),
    );
    expect(state.currentUserId).toBe("u_a");
  });

  it.each([
    ["names a user", [{ id: "u_a" }, { id: "u_b" }], "u_b", "u_b"],
    ["names nobody and there are no users", [], "u_gone", "u_gone"],
    ["names nobody and no user has an id", [null, { name: "x" }], "", ""],
    ["names a user called __proto__", [{ id: "u_a" }, { id: "__proto__" }], "__proto__", "__proto__"],
  ])("keeps a current user that %s", (_label, users, current, expected) => {
    const text = JSON.stringify(minimalState({ users: users as WorkspaceState["users"], currentUserId: current }));
    expect(parseImport(text).currentUserId).toBe(expected);
  });

  it("gives users without a photo avatar null and leaves other values alone", () => {
    const users = [
      { id: "u_1", name: "no avatar member" },
      { id: "u_2", avatar: null, name: "null avatar" },
      { id: "u_3", avatar: "", name: "empty avatar" },
      { id: "u_4", avatar: "javascript:alert(1)", name: "hostile avatar" },
      42,
      ["list"],
    ];
    const state = parseImport(JSON.stringify(minimalState({ users: users as unknown as WorkspaceState["users"] })));
    expect(state.users).toEqual([
      { id: "u_1", name: "no avatar member", avatar: null },
      { id: "u_2", avatar: null, name: "null avatar" },
      { id: "u_3", avatar: "", name: "empty avatar" },
      { id: "u_4", avatar: "javascript:alert(1)", name: "hostile avatar" },
      42,
      ["list"],
    ]);
    // The repaired member goes last; a present one keeps its place.
    expect(Object.keys(state.users[0]!)).toEqual(["id", "name", "avatar"]);
    expect(Object.keys(state.users[1]!)).toEqual(["id", "avatar", "name"]);
  });

  it("keeps keys such as __proto__ as ordinary data", () => {
    const text =
      '{"workspace":{"name":"W","logo":null},"users":[],"channels":[],"dmGroups":[],"currentUserId":"",' +
      '"messages":{"__proto__":[{"id":"m","authorId":"u","text":"t","ts":1}],"constructor":[]}}';
    const state = parseImport(text);
    expect(Object.keys(state.messages)).toEqual(["__proto__", "constructor"]);
    expect(Object.getPrototypeOf(state.messages)).toBe(Object.prototype);
    expect(summarizeState(state).messages).toBe(1);
  });

  it.each([
    ["UTF-8", (text: string) => new TextEncoder().encode(text)],
    ["UTF-8 with a byte-order mark", (text: string) => new Uint8Array([0xef, 0xbb, 0xbf, ...new TextEncoder().encode(text)])],
    ["UTF-16LE with a byte-order mark", (text: string) => new Uint8Array([0xff, 0xfe, ...utf16le(text)])],
  ])("reads a file's bytes as %s", (_label, encode) => {
    const text = JSON.stringify(minimalState({ workspace: { name: "Zürich ☕", logo: null } }));
    expect(parseImport(encode(text)).workspace.name).toBe("Zürich ☕");
  });

  it("gives back an exported state unchanged, current user included", () => {
    const seed = { ...createSeedState(), currentUserId: "u_juniper" };
    const withExtras: WorkspaceState = {
      ...seed,
      workspace: { name: "Fernwick HQ", logo: "data:image/png;base64,iVBORw0KGgo=" },
      messages: {
        ...seed.messages,
        "dm:u_gone__u_tamsin": [
          { id: "m_x", authorId: "u_gone", text: "\u2028 é \ud83d", ts: 1, editedTs: 2, reactions: { "👍": ["u_tamsin"] } },
        ],
      },
    };
    expect(parseImport(exportText(withExtras))).toEqual(withExtras);
  });
});

describe("summarizeState", () => {
  it("counts every list, also those of vanished conversations, and ignores lists that are not lists", () => {
    const state = minimalState({
      workspace: { name: "Counted", logo: null },
      users: [{}, {}] as WorkspaceState["users"],
      channels: [{}] as WorkspaceState["channels"],
      dmGroups: [{}, {}, {}] as WorkspaceState["dmGroups"],
      messages: {
        "channel:c_gone": [{}, {}],
        "dm:a__b": [{}],
        broken: "not a list",
        empty: [],
      } as unknown as WorkspaceState["messages"],
    });
    expect(summarizeState(state)).toEqual({ workspaceName: "Counted", users: 2, channels: 1, groupDms: 3, messages: 3 });
  });

  it("counts the seed", () => {
    expect(summarizeState(createSeedState())).toEqual({
      workspaceName: "Fernwick HQ",
      users: 6,
      channels: 4,
      groupDms: 3,
      messages: 15,
    });
  });
});

function utf16le(text: string): number[] {
  return [...text].flatMap((char) => {
    const units = char.length === 2 ? [char.charCodeAt(0), char.charCodeAt(1)] : [char.charCodeAt(0)];
    return units.flatMap((unit) => [unit & 0xff, unit >> 8]);
  });
}
