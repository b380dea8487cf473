// Export through the desktop host's bridge and import of files in other
// encodings, in a real browser on the built app.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { chooseFile } from "./dialogFiles";
import { menuEntry, settled, storedState, storedText, useApp } from "./harness";

const app = useApp();

/** A stand-in for the host's bridge that records each call and answers the save dialog with `answer`. */
function hostScript(answer: string | null): string {
  return `
    window.hostCalls = [];
    window.murmurelHost = {
      invoke(name, args) {
        window.hostCalls.push({ name, args: JSON.parse(JSON.stringify(args)) });
        return Promise.resolve(name === "plugin:dialog|save" ? ${JSON.stringify(answer)} : null);
      },
    };`;
}

type HostCall = { name: string; args: Record<string, unknown> };
const hostCalls = (page: Page) => page.evaluate(() => (window as unknown as { hostCalls: HostCall[] }).hostCalls);

describe("export inside the desktop host", () => {
  it("asks the save dialog for a path, then writes the document there", async () => {
    const page = await app.open({ init: hostScript("/home/me/Documents/fernwick.json") });
    const stored = await storedText(page);
    await (await menuEntry(page, "Export configuration…")).click();
    await expect.poll(async () => (await hostCalls(page)).length).toBe(2);
    const [dialog, write] = await hostCalls(page);
    expect(dialog).toEqual({
      name: "plugin:dialog|save",
      args: { options: { defaultPath: "murmurel-fernwick-hq.json", filters: [{ name: "Murmurel config", extensions: ["json"] }] } },
    });
    expect(write.name).toBe("write_file");
    expect(write.args.path).toBe("/home/me/Documents/fernwick.json");
    const text = write.args.contents as string;
    const document = JSON.parse(text);
    expect(document.state).toEqual(JSON.parse(stored!));
    expect(text.startsWith('{\n  "app": "murmurel",\n  "version": 4,\n  "exportedAt": "')).toBe(true);
    expect(text.endsWith("\n}")).toBe(true);
  });

  it("writes nothing when the save dialog is cancelled", async () => {
    const page = await app.open({ init: hostScript(null) });
    await (await menuEntry(page, "Export configuration…")).click();
    await expect.poll(async () => (await hostCalls(page)).length).toBe(1);
    // A write would follow the dialog's answer before the page goes idle.
    await settled(page);
    expect((await hostCalls(page)).map((call) => call.name)).toEqual(["plugin:dialog|save"]);
    expect(await page.getByRole("dialog").count()).toBe(0);
  });
});

describe("import of files in other encodings", () => {
  const state = {
    workspace: { name: "Zürich ☕ Team", logo: null },
    users: [{ id: "u_z", name: "z", displayName: "Zoë", title: "", avatarColor: "#2eb67d", status: "active" }],
    channels: [],
    dmGroups: [],
    currentUserId: "u_z",
    messages: {},
  };
  const utf16 = (text: string, bigEndian: boolean) => {
    const body = Buffer.from(text, "utf16le");
    if (bigEndian) body.swap16();
    return Buffer.concat([Buffer.from(bigEndian ? [0xfe, 0xff] : [0xff, 0xfe]), body]);
  };

  it.each([
    ["UTF-16LE", false],
    ["UTF-16BE", true],
  ])("reads a %s file with its byte-order mark", async (_label, bigEndian) => {
    const page = await app.open();
    await chooseFile(page, await menuEntry(page, "Import configuration…"), {
      name: "ws.json",
      mimeType: "application/json",
      buffer: utf16(JSON.stringify(state), bigEndian),
    });
    const dialog = page.getByRole("dialog", { name: "Load configuration?" });
    await dialog.waitFor();
    await dialog.getByRole("button", { name: "Load configuration" }).click();
    await page.getByText("Zürich ☕ Team").first().waitFor();
    const stored = await storedState(page);
    // The import gave the user without a photo avatar null.
    expect(stored).toEqual({ ...state, users: [{ ...state.users[0], avatar: null }] });
  });
});
