import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { chooseFile } from "./dialogFiles";
import { menuEntry, storedState, useApp } from "./harness";

const app = useApp();

let dir: string;
beforeAll(async () => {
  dir = await mkdtemp(join(tmpdir(), "murmurel-import-"));
});
afterAll(async () => {
  await rm(dir, { recursive: true, force: true });
});

async function fileWith(name: string, content: string | Uint8Array): Promise<string> {
  const path = join(dir, name);
  await writeFile(path, content);
  return path;
}

const ONE_OF_EACH = {
  workspace: { name: "Solo Studio", logo: null },
  users: [{ id: "u_solo", name: "solo", displayName: "Solo", title: "", avatarColor: "#2eb67d", avatar: null, status: "active" }],
  channels: [{ id: "c_only", name: "only", topic: "", isPrivate: false, memberIds: ["u_solo"] }],
  dmGroups: [],
  currentUserId: "u_solo",
  messages: { "channel:c_only": [{ id: "m_1", authorId: "u_solo", text: "hello", ts: 1700000000000 }] },
};

/** Picks `path` through the menu's import entry and the real file chooser. */
async function importFile(page: Page, path: string) {
  const chooser = await chooseFile(page, await menuEntry(page, "Import configuration…"), path);
  expect(chooser.isMultiple()).toBe(false);
}

async function confirmation(page: Page) {
  const dialog = page.getByRole("dialog", { name: "Load configuration?" });
  await dialog.waitFor();
  return {
    dialog,
    lead: await dialog.locator(".import-lead").textContent(),
    counts: await dialog.locator(".import-summary li").allTextContents(),
    tip: await dialog.locator(".muted").textContent(),
  };
}

async function importError(page: Page) {
  const dialog = page.getByRole("dialog", { name: "Couldn't import" });
  await dialog.waitFor();
  return dialog;
}

const storedName = async (page: Page) => (await storedState(page)).workspace.name;

describe("import in the browser", () => {
  it("shows the one-user fixture as 1, 1, 0 and 1 with the exact texts, and loads it on confirmation", async () => {
    const page = await app.open();
    await importFile(page, await fileWith("one.json", JSON.stringify(ONE_OF_EACH)));
    const { dialog, lead, counts, tip } = await confirmation(page);
    expect(lead).toBe("This replaces your current workspace with Solo Studio.");
    expect(await dialog.locator(".import-lead strong").textContent()).toBe("Solo Studio");
    expect(counts).toEqual(["1 users", "1 channels", "0 group DMs", "1 messages"]);
    expect(tip).toBe("Tip: export your current setup first if you want to keep it.");
    expect(await storedName(page)).toBe("Fernwick HQ");

    await dialog.getByRole("button", { name: "Load configuration" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await storedName(page)).toBe("Solo Studio");
    // The old selection is gone, so the new first channel is shown.
    expect(await page.locator(".channel-item.active").getAttribute("aria-label")).toBe("# only");
    expect(await page.locator(".workspace-name").textContent()).toBe("Solo Studio");
  });

  it("re-imports a fresh export of the workspace", async () => {
    const page = await app.open();
    const exportEntry = await menuEntry(page, "Export configuration…");
    const [download] = await Promise.all([page.waitForEvent("download"), exportEntry.click()]);
    const path = join(dir, "fresh-export.json");
    await download.saveAs(path);
    const exported = JSON.parse(await readFile(path, "utf8"));
    const messageCount = Object.values(exported.state.messages as Record<string, unknown[]>).reduce((n, list) => n + list.length, 0);

    await importFile(page, path);
    const { counts, lead } = await confirmation(page);
    expect(lead).toBe("This replaces your current workspace with Fernwick HQ.");
    expect(counts).toEqual([
      `${exported.state.users.length} users`,
      `${exported.state.channels.length} channels`,
      `${exported.state.dmGroups.length} group DMs`,
      `${messageCount} messages`,
    ]);
  });

  it.each([
    ["a bare state", "bare.json", JSON.stringify(ONE_OF_EACH)],
    [
      "a file with a UTF-8 byte-order mark",
      "bom.json",
      new Uint8Array([0xef, 0xbb, 0xbf, ...Buffer.from(JSON.stringify(ONE_OF_EACH))]),
    ],
  ])("accepts %s", async (_case, name, content) => {
    const page = await app.open();
    await importFile(page, await fileWith(name, content));
    expect((await confirmation(page)).counts).toEqual(["1 users", "1 channels", "0 group DMs", "1 messages"]);
  });

  it.each([
    ["an empty file", "empty.json", "", "That file isn't valid JSON."],
    ["the text null", "null.json", "null", "This doesn't look like a Murmurel configuration."],
    ["broken JSON", "broken.json", '{"workspace": ', "That file isn't valid JSON."],
    ["another app's document", "other.json", '{"app":"other","version":1}', "This doesn't look like a Murmurel configuration."],
  ])("reports %s and leaves the workspace as it was", async (_case, name, content, message) => {
    const page = await app.open();
    await importFile(page, await fileWith(name, content));
    const dialog = await importError(page);
    expect(await dialog.locator(".import-lead").textContent()).toBe(message);
    await dialog.getByRole("button", { name: "OK" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await storedName(page)).toBe("Fernwick HQ");
  });

  it("asks again when the same file is chosen after a cancel, which left the workspace as it was", async () => {
    const page = await app.open();
    const path = await fileWith("again.json", JSON.stringify(ONE_OF_EACH));
    await importFile(page, path);
    const first = await confirmation(page);
    await first.dialog.getByRole("button", { name: "Cancel" }).click();
    await first.dialog.waitFor({ state: "detached" });
    expect(await storedName(page)).toBe("Fernwick HQ");

    await importFile(page, path);
    expect((await confirmation(page)).lead).toBe("This replaces your current workspace with Solo Studio.");
  });

  it("closes the confirmation on a backdrop press without loading", async () => {
    const page = await app.open();
    await importFile(page, await fileWith("backdrop.json", JSON.stringify(ONE_OF_EACH)));
    const { dialog } = await confirmation(page);
    await page.mouse.click(10, 400);
    await dialog.waitFor({ state: "detached" });
    expect(await storedName(page)).toBe("Fernwick HQ");
  });

  it("keeps a selected shortcut when an import replaces the channels", async () => {
    const page = await app.open();
    await page.locator(".shortcut-item", { hasText: "Threads" }).click();
    await importFile(page, await fileWith("shortcut.json", JSON.stringify(ONE_OF_EACH)));
    await (await confirmation(page)).dialog.getByRole("button", { name: "Load configuration" }).click();
    await page.locator(".workspace-name", { hasText: "Solo Studio" }).waitFor();
    expect(await page.locator(".placeholder h2").textContent()).toBe("Threads");
    expect(await page.locator(".shortcut-item.active").textContent()).toBe("Threads");
    expect(await page.locator(".channel-item.active").count()).toBe(0);
  });
});

describe("the import's worker", () => {
  // The check's worker starts as the chooser opens; whatever the person does
  // next, it must not outlive the import.
  const noWorkerLeft = (page: Page) => expect.poll(() => page.workers().length, { timeout: 10_000 }).toBe(0);

  it("is gone after a cancelled chooser, and a new choice still imports", async () => {
    const page = await app.open();
    const started = page.waitForEvent("worker");
    await chooseFile(page, await menuEntry(page, "Import configuration…"), []);
    await started;
    await noWorkerLeft(page);
    expect(await page.getByRole("dialog").count()).toBe(0);

    await importFile(page, await fileWith("after-cancel.json", JSON.stringify(ONE_OF_EACH)));
    const { dialog } = await confirmation(page);
    await dialog.getByRole("button", { name: "Load configuration" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await storedName(page)).toBe("Solo Studio");
    await noWorkerLeft(page);
  });

  it.each([
    ["a file that fails the test", "broken.json", '{"users": [', "That file isn't valid JSON."],
    ["a file that is not a workspace", "other.json", "[1, 2]", "This doesn't look like a Murmurel configuration."],
  ])("is gone after %s, whose error is the same", async (_case, name, content, message) => {
    const page = await app.open();
    await importFile(page, await fileWith(name, content));
    expect(await (await importError(page)).locator(".import-lead").textContent()).toBe(message);
    await noWorkerLeft(page);
  });

  it("is gone after a cancelled confirmation, which loaded nothing", async () => {
    const page = await app.open();
    await importFile(page, await fileWith("cancelled.json", JSON.stringify(ONE_OF_EACH)));
    const { dialog } = await confirmation(page);
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await noWorkerLeft(page);
    expect(await storedName(page)).toBe("Fernwick HQ");
  });
});
