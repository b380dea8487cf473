import { afterEach, describe, expect, it, vi } from "vitest";
import type { ChosenFile, PlatformServices } from "../platform/services";
import type { WorkspaceState } from "./model";
import { MAX_NESTING } from "./jsonText";
import { createSeedState } from "./seed";
import { StreamingJsonParser } from "./streamingJson";
import {
  exportText,
  exportWorkspace,
  importedState,
  isDesktopHost,
  parseImport,
  readFileText,
  summarizeState,
  workspaceSlug,
} from "./transfer";

const NOT_JSON = "That file isn't valid JSON.";
const NOT_CONFIG = "This doesn't look like a Murmurel configuration.";

function fakePlatform(overrides: Partial<PlatformServices> = {}): PlatformServices {
  return {
    storage: { get: () => null, set: () => {} },
    chooseFile: vi.fn(async () => null),
    readAsText: vi.fn(async () => ""),
    readAsDataUrl: vi.fn(async () => ""),
    download: vi.fn(),
    ...overrides,
  };
}

function minimalState(overrides: Partial<WorkspaceState> = {}): WorkspaceState {
  return {
    workspace: { name: "W", logo: null },
    users: [],
    channels: [],
    dmGroups: [],
    currentUserId: "",
    messages: {},
    ...overrides,
  };
}

function installHost(invoke: (name: string, args: object) => Promise<unknown>) {
  const spy = vi.fn(invoke);
  window.murmurelHost = { invoke: spy };
  return spy;
}

afterEach(() => {
  delete window.murmurelHost;
});

describe("export text", () => {
  it("writes the document indented by two spaces with only the required escapes", () => {
    const state = minimalState({
      workspace: { name: "Café/Ünï 🚀", logo: null },
      users: [
        {
          id: "u_1",
          name: 'q"b\\s',
          displayName: "\b\t\n\f\r\u0001\u001f\u007f",
          title: "lone \ud800 and \udfff",
          avatarColor: "#e01e5a",
          avatar: null,
          status: "active",
        },
      ],
      channels: [{ id: "c_1", name: "a", topic: "", isPrivate: true, memberIds: [] }],
      currentUserId: "u_1",
      messages: { "channel:c_1": [{ id: "m_1", authorId: "u_1", text: "x", ts: 1700000000000, reactions: {} }] },
    });
    const expected = [
      "{",
      '  "app": "murmurel",',
      '  "version": 4,',
      '  "exportedAt": "2025-03-14T09:26:53.589Z",',
      '  "state": {',
      '    "workspace": {',
      '      "name": "Café/Ünï 🚀",',
      '      "logo": null',
      "    },",
      '    "users": [',
      "      {",
      '        "id": "u_1",',
      '        "name": "q\\"b\\\\s",',
      '        "displayName": "\\b\\t\\n\\f\\r\\u0001\\u001f\u007f",',
      '        "title": "lone \\ud800 and \\udfff",',
      '        "avatarColor": "#e01e5a",',
      '        "avatar": null,',
      '        "status": "active"',
      "      }",
      "    ],",
      '    "channels": [',
      "      {",
      '        "id": "c_1",',
      '        "name": "a",',
      '        "topic": "",',
      '        "isPrivate": true,',
      '        "memberIds": []',
      "      }",
      "    ],",
      '    "dmGroups": [],',
      '    "currentUserId": "u_1",',
      '    "messages": {',
      '      "channel:c_1": [',
      "        {",
      '          "id": "m_1",',
      '          "authorId": "u_1",',
      '          "text": "x",',
      '          "ts": 1700000000000,',
      '          "reactions": {}',
      "        }",
      "      ]",
      "    }",
      "  }",
      "}",
    ].join("\n");
    expect(exportText(state, new Date(Date.UTC(2025, 2, 14, 9, 26, 53, 589)))).toBe(expected);
  });

  it("leaves out absent members and keeps the order in which records hold them", () => {
    const text = exportText(minimalState({ workspace: { logo: null, name: "W" }, messages: { b: [], a: [] } }));
    expect(text).toContain('"workspace": {\n      "logo": null,\n      "name": "W"\n    }');
    expect(text).toContain('"messages": {\n      "b": [],\n      "a": []\n    }');
  });
});

describe("workspaceSlug", () => {
  it.each([
    ["Fernwick HQ", "fernwick-hq"],
    ["  Ünïcode Team!!  ", "n-code-team"],
    ["İstanbul", "i-stanbul"],
    ["\u212Aelvin Lab", "kelvin-lab"],
    ["Σοφία", "workspace"],
    ["", "workspace"],
    ["   ", "workspace"],
    ["--Already--slugged--", "already-slugged"],
    ["R&D 2024 / Q3", "r-d-2024-q3"],
  ])("%j → %s", (name, slug) => {
    expect(workspaceSlug(name)).toBe(slug);
  });
});

describe("exportWorkspace", () => {
  it("offers a download outside the desktop host", async () => {
    const platform = fakePlatform();
    const state = createSeedState();
    expect(isDesktopHost()).toBe(false);
    await expect(exportWorkspace(state, platform)).resolves.toBe(true);
    expect(platform.download).toHaveBeenCalledTimes(1);
    const [text, mediaType, fileName] = vi.mocked(platform.download).mock.calls[0];
    expect(mediaType).toBe("application/json");
    expect(fileName).toBe("murmurel-fernwick-hq.json");
    const doc = JSON.parse(text);
    expect(Object.keys(doc)).toEqual(["app", "version", "exportedAt", "state"]);
    expect(doc.app).toBe("murmurel");
    expect(doc.version).toBe(4);
    expect(doc.exportedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(Object.keys(doc.state)).toEqual(["workspace", "users", "channels", "dmGroups", "currentUserId", "messages"]);
    expect(doc.state).toEqual(state);
    expect(text.endsWith("}")).toBe(true);
  });

  it("names the file after an empty or non-Latin workspace name as workspace", async () => {
    const platform = fakePlatform();
    await exportWorkspace(minimalState({ workspace: { name: "東京", logo: null } }), platform);
    expect(vi.mocked(platform.download).mock.calls[0][2]).toBe("murmurel-workspace.json");
  });

  it("asks the host for a path and writes the text there", async () => {
    const invoke = installHost(async (name) => (name === "plugin:dialog|save" ? "/home/me/out.json" : null));
    const platform = fakePlatform();
    expect(isDesktopHost()).toBe(true);
    await expect(exportWorkspace(createSeedState(), platform)).resolves.toBe(true);
    expect(invoke.mock.calls.map(([name]) => name)).toEqual(["plugin:dialog|save", "write_file"]);
    expect(invoke.mock.calls[0][1]).toEqual({
      options: { defaultPath: "murmurel-fernwick-hq.json", filters: [{ name: "Murmurel config", extensions: ["json"] }] },
    });
    const writeArgs = invoke.mock.calls[1][1] as { path: string; contents: string };
    expect(Object.keys(writeArgs)).toEqual(["path", "contents"]);
    expect(writeArgs.path).toBe("/home/me/out.json");
    expect(JSON.parse(writeArgs.contents).app).toBe("murmurel");
    expect(platform.download).not.toHaveBeenCalled();
  });

  it.each([null, undefined, ""])("returns false and writes nothing when the dialog answers %j", async (answer) => {
    const invoke = installHost(async () => answer);
    await expect(exportWorkspace(createSeedState(), fakePlatform())).resolves.toBe(false);
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["the save dialog", "plugin:dialog|save"],
    ["write_file", "write_file"],
  ])("ends with the failure of %s", async (_label, failing) => {
    installHost(async (name) => {
      if (name === failing) throw "Permission denied";
      return "/tmp/x.json";
    });
    await expect(exportWorkspace(createSeedState(), fakePlatform())).rejects.toBe("Permission denied");
  });
});

describe("readFileText", () => {
  const file: ChosenFile = { name: "a.json", type: "application/json", size: 2, content: new Blob(["{}"]) };

  it("gives the platform's text", async () => {
    await expect(readFileText(file, fakePlatform({ readAsText: async () => "{}" }))).resolves.toBe("{}");
  });

  it.each([new Error("NotReadableError"), "boom", undefined])("turns the failure %j into the read message", async (failure) => {
    const platform = fakePlatform({ readAsText: () => Promise.reject(failure) });
    await expect(readFileText(file, platform)).rejects.toThrow(new Error("Couldn't read that file."));
  });
});

describe("parseImport", () => {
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
    expect(() => parseImport(text)).toThrow(new Error(message));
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
    // The worker's way: the depth its parser saw spares the walk only where
    // the whole text, document and all, nests less deep than the limit.
    for (const file of [text, `{"app":"murmurel","state":${text}}`]) {
      const parser = new StreamingJsonParser();
      parser.push(file);
      const { value, depth: seen } = parser.finish();
      if (outcome === "accepts") expect(importedState(value, seen).workspace.name).toBe(minimalState().workspace.name);
      else expect(() => importedState(value, seen)).toThrow(new Error(NOT_CONFIG));
    }
  });

  it("makes the first user current when the current user names nobody", () => {
    const state = parseImport(
      JSON.stringify(
        minimalState({
          users: [
            "not a user",
            { id: 7 },
            { id: "u_a", name: "a" },
            { id: "u_b", name: "b" },
          ] as unknown as WorkspaceState["users"],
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
