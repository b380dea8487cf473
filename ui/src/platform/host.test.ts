import { afterEach, describe, expect, it, vi } from "vitest";
import { browserServices } from "./browser";
import { hostBridge } from "./host";

afterEach(() => {
  delete window.murmurelHost;
});

function installHost() {
  const invoke = vi.fn(async (_name: string, _args: object): Promise<unknown> => "answered");
  window.murmurelHost = { invoke };
  return invoke;
}

let deep: unknown = "\ud83d\ude00";
for (let i = 0; i < 20_000; i++) deep = [deep];

describe("hostBridge", () => {
  it("is null without the host", () => {
    expect(hostBridge()).toBeNull();
  });

  it.each<[string, object]>([
    ["plain text", { path: "/tmp/a.json", contents: "{}" }],
    ["emoji, accents and CJK as pairs and single units", { contents: "\u{1F44D} caf\u00e9 \u6784\u5efa \ud83d\ude00" }],
    ["nested options", { options: { defaultPath: "x.json", filters: [{ name: "Murmurel config", extensions: ["json"] }] } }],
    ["arguments nested 20,000 deep", { deep }],
    ["no arguments", {}],
  ])("passes %s on to the host", async (_name, args) => {
    const invoke = installHost();
    await expect(hostBridge()!.invoke("write_file", args)).resolves.toBe("answered");
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke.mock.calls[0][1]).toBe(args);
  });

  it.each<[string, object, string]>([
    ["a lone high surrogate", { path: "/tmp/a.json", contents: "x\ud800" }, "args.contents"],
    ["a lone low surrogate", { contents: "\udc00y" }, "args.contents"],
    ["a pair the wrong way round", { contents: "\ude00\ud83d" }, "args.contents"],
    ["a lone surrogate after a pair", { contents: "\ud83d\ude00\ud83d" }, "args.contents"],
    [
      "a lone surrogate deep in a list",
      { options: { filters: [{ name: "ok" }, { name: "bad\udfff" }] } },
      "args.options.filters[1].name",
    ],
    ["a lone surrogate in a member name", { options: { ["k\ud800"]: 1 } }, "args.options (a member name)"],
  ])("refuses %s with a clear error and never calls the host", async (_name, args, where) => {
    const invoke = installHost();
    await expect(hostBridge()!.invoke("write_file", args)).rejects.toThrow(
      `write_file was not called: ${where} holds text that is not well-formed Unicode (a lone surrogate).`,
    );
    expect(invoke).not.toHaveBeenCalled();
  });

  it("passes on the host's own refusal unchanged", async () => {
    window.murmurelHost = { invoke: () => Promise.reject("No space left on device (os error 28)") };
    await expect(hostBridge()!.invoke("write_file", { path: "/dev/full", contents: "x" })).rejects.toBe(
      "No space left on device (os error 28)",
    );
  });
});

describe("saveTextFile inside the host", () => {
  function hostAnswering(answers: { dialog?: unknown; failing?: string }) {
    const invoke = vi.fn(async (name: string, _args: object): Promise<unknown> => {
      if (name === answers.failing) throw "Permission denied";
      return name === "plugin:dialog|save" ? answers.dialog : null;
    });
    window.murmurelHost = { invoke };
    return invoke;
  }

  it("asks the save dialog for a path and writes the text there", async () => {
    const invoke = hostAnswering({ dialog: "/home/me/out.json" });
    await expect(browserServices.saveTextFile('{"a": 1}', "murmurel-fernwick-hq.json")).resolves.toBe(true);
    expect(invoke.mock.calls).toEqual([
      [
        "plugin:dialog|save",
        { options: { defaultPath: "murmurel-fernwick-hq.json", filters: [{ name: "Murmurel config", extensions: ["json"] }] } },
      ],
      ["write_file", { path: "/home/me/out.json", contents: '{"a": 1}' }],
    ]);
    expect(Object.keys(invoke.mock.calls[1][1])).toEqual(["path", "contents"]);
  });

  it.each([null, undefined, ""])("gives false and writes nothing when the dialog answers %j", async (answer) => {
    const invoke = hostAnswering({ dialog: answer });
    await expect(browserServices.saveTextFile("{}", "x.json")).resolves.toBe(false);
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it.each(["plugin:dialog|save", "write_file"])("ends with the failure of %s unchanged", async (failing) => {
    hostAnswering({ dialog: "/tmp/x.json", failing });
    await expect(browserServices.saveTextFile("{}", "x.json")).rejects.toBe("Permission denied");
  });
});
