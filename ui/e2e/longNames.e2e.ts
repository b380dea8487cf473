// Long user-given names in every place that shows one: no region may scroll
// sideways, and the controls and marks beside a name (time, check, buttons,
// chevron) stay inside their pane. Screenshots go to the system's temporary
// folder for a person to look at.
import { mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { chooseFile } from "./dialogFiles";
import { menuEntry, openPeopleManager, storedStateScript, useApp } from "./harness";
import { normalizeChannelName } from "../src/dialogs/channelName";
import { LONG_NAMES, longNameState } from "./longNameFixture";
import { placesOutside, sidewaysScrollers } from "./overflow";

const app = useApp();
const SHOTS = join(tmpdir(), "murmurel-long-name-shots");
mkdirSync(SHOTS, { recursive: true });

const VIEWPORT = { width: 860, height: 520 };

async function openWith(name: string): Promise<Page> {
  const page = await app.open({ init: storedStateScript(longNameState(name)), viewport: VIEWPORT });
  await page.locator(".messages").waitFor();
  return page;
}

/** Asserts the page has no sideways scrolling region and every [part, pane] pair lies inside its pane. */
async function expectInPlace(page: Page, shot: string, pairs: [part: string, pane: string][]) {
  await page.screenshot({ path: join(SHOTS, `${shot}.png`) });
  expect(await sidewaysScrollers(page)).toEqual([]);
  expect(await placesOutside(page, pairs)).toEqual([]);
}

describe.each(LONG_NAMES)("a long name (%s)", (kind, name) => {
  const shot = (screen: string) => `${kind}-${screen}`;

  it("keeps the sidebar, the header and the message list in place in a channel", async () => {
    // The long channel is the first, so it is on show at the start.
    const page = await openWith(name);
    await expectInPlace(page, shot("channel"), [
      [".message-time", ".messages"],
      [".message-author", ".messages"],
      [".message-text", ".messages"],
      [".conv-head-right", ".conv-head"],
      [".chevron", ".workspace-head"],
      [".workspace-actions", ".workspace-head"],
      [".channel-name", ".sidebar-scroll"],
      [".dm-name", ".sidebar-scroll"],
      [".you-tag", ".sidebar-scroll"],
      [".conv-intro h2", ".messages"],
      [".conv-intro p", ".messages"],
    ]);
    // The time stays on one line beside the author.
    const times = await page.locator(".message-time").evaluateAll((spans) => spans.map((span) => span.getClientRects().length));
    expect(new Set(times)).toEqual(new Set([1]));
  });

  it.each([
    ["group", `${name}2, Ann Lee`],
    ["one-to-one", `${name}2`],
  ])("keeps a %s conversation with the name in place", async (conversation, label) => {
    const page = await openWith(name);
    await page.locator(".sidebar-scroll").getByRole("button", { name: label, exact: true }).click();
    await expectInPlace(page, shot(conversation), [
      [".conv-title", ".conv-head"],
      [".conv-head-right", ".conv-head"],
      [".intro-avatars", ".messages"],
      [".conv-intro h2", ".messages"],
      [".message-time", ".messages"],
    ]);
  });

  it("keeps the action bar, the picker and the editor inside the list", async () => {
    const page = await openWith(name);
    const row = page.locator(".message", { hasText: "mine" }).first();
    await row.hover();
    await row.getByRole("button", { name: "Add reaction" }).click();
    await expectInPlace(page, shot("picker"), [
      [".msg-actions", ".messages"],
      [".emoji-picker", ".messages"],
    ]);
    await page.getByRole("button", { name: "👍" }).click();
    await row.hover();
    await row.getByRole("button", { name: "Edit message" }).click();
    await expectInPlace(page, shot("editor"), [
      [".msg-edit-area", ".messages"],
      [".msg-edit-footer button", ".messages"],
      [".reaction", ".messages"],
    ]);
  });

  it("keeps the menu under the long workspace name", async () => {
    const page = await openWith(name);
    await (await menuEntry(page, "Switch user")).waitFor();
    await expectInPlace(page, shot("menu"), [[".dropdown", ".sidebar"]]);
  });

  it("keeps the check and the buttons of the new-message dialog in place", async () => {
    const page = await openWith(name);
    await page.getByRole("button", { name: "New message" }).first().click();
    const dialog = page.getByRole("dialog", { name: "New message" });
    await dialog.locator(".compose-row").first().click();
    await expectInPlace(page, shot("new-message"), [
      [".compose-check", ".compose-list"],
      [".compose-name", ".compose-list"],
      [".compose-handle", ".compose-list"],
      [".modal .form-actions button", ".modal"],
      [".modal-head .icon-btn", ".modal"],
    ]);
    // The handle stays readable beside a long name: whole, or cut at a good width.
    const handles = await dialog
      .locator(".compose-handle")
      .evaluateAll((spans) => spans.map((span) => ({ shown: span.clientWidth, whole: span.scrollWidth })));
    for (const { shown, whole } of handles) expect(shown).toBeGreaterThanOrEqual(Math.min(whole, 80));
  });

  it("keeps the people list, its delete confirmation and the edit form in place", async () => {
    const page = await openWith(name);
    const dialog = await openPeopleManager(page);
    await expectInPlace(page, shot("people"), [
      [".user-row-actions", ".user-list"],
      [".user-row-name", ".user-list"],
      [".you-tag", ".user-list"],
      [".user-row-sub", ".user-list"],
    ]);
    // The other long-named user: the confirmation repeats the name.
    await dialog.locator(".user-row").nth(1).getByRole("button", { name: "Delete" }).click();
    await expectInPlace(page, shot("delete-confirmation"), [
      [".confirm-bar", ".modal-body"],
      [".confirm-actions button", ".modal-body"],
    ]);
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.getByRole("button", { name: "Edit" }).first().click();
    await expectInPlace(page, shot("edit-user"), [
      [".user-form select", ".modal-body"],
      [".logo-editor", ".modal-body"],
      [".modal .form-actions button", ".modal"],
    ]);
  });

  it("keeps the workspace settings and a refused channel name in place", async () => {
    const page = await openWith(name);
    await page.getByRole("button", { name: "Workspace settings", exact: true }).click();
    await expectInPlace(page, shot("settings"), [
      [".logo-editor", ".modal-body"],
      [".modal .form-actions button", ".modal"],
    ]);
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "Create channel" }).click();
    const dialog = page.getByRole("dialog", { name: "Create a channel" });
    // A name that is taken: the error line repeats it.
    await dialog.getByRole("textbox", { name: "Name" }).fill(normalizeChannelName(name));
    await dialog.getByRole("button", { name: "Create" }).click();
    await dialog.getByRole("alert").waitFor();
    await expectInPlace(page, shot("create-channel-error"), [
      [".form-error", ".modal-body"],
      [".modal .form-actions button", ".modal"],
    ]);
  });

  it("keeps the import confirmation in place", async () => {
    const page = await openWith("Short");
    const file = { name: "long.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(longNameState(name))) };
    await chooseFile(page, await menuEntry(page, "Import configuration…"), file);
    await page.getByRole("dialog", { name: "Load configuration?" }).waitFor();
    await expectInPlace(page, shot("import"), [
      [".import-lead", ".modal-body"],
      [".import-summary", ".modal-body"],
      [".modal .form-actions button", ".modal"],
    ]);
  });
});
