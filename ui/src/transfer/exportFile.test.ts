import { describe, expect, it, vi } from "vitest";
import type { PlatformServices } from "../platform/services";
import { createSeedState } from "../store/seed";
import { minimalState } from "../../test/transferFixtures";
import { exportText, exportWorkspace, workspaceSlug } from "./exportFile";

function fakePlatform(saveTextFile: PlatformServices["saveTextFile"]): PlatformServices {
  return {
    storage: { get: () => null, set: () => {} },
    chooseFile: vi.fn(async () => null),
    readAsText: vi.fn(async () => ""),
    readAsDataUrl: vi.fn(async () => ""),
    saveTextFile: vi.fn(saveTextFile),
  };
}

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
  it("saves the document under a name made from the workspace", async () => {
    const platform = fakePlatform(async () => true);
    const state = createSeedState();
    await expect(exportWorkspace(state, platform)).resolves.toBe(true);
    expect(platform.saveTextFile).toHaveBeenCalledTimes(1);
    const [text, fileName] = vi.mocked(platform.saveTextFile).mock.calls[0];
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
    const platform = fakePlatform(async () => true);
    await exportWorkspace(minimalState({ workspace: { name: "東京", logo: null } }), platform);
    expect(vi.mocked(platform.saveTextFile).mock.calls[0][1]).toBe("murmurel-workspace.json");
  });

  it("gives the platform's answer: false for a cancelled save dialog, its failure unchanged", async () => {
    await expect(
      exportWorkspace(
        createSeedState(),
        fakePlatform(async () => false),
      ),
    ).resolves.toBe(false);
    const failing = fakePlatform(() => Promise.reject("Permission denied"));
    await expect(exportWorkspace(createSeedState(), failing)).rejects.toBe("Permission denied");
  });
});
