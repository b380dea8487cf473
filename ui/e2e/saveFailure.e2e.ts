// A workspace that outgrows local storage in a real browser: the notice that
// tells the person, its export, and what a reload brings back.
import { readFile } from "node:fs/promises";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { chooseFile, useImageFiles } from "./dialogFiles";
import { fillOriginStorage, openPeopleManager, openWorkspaceSettings, storedState, storedText, useApp } from "./harness";
import { wellFormed } from "../test/wellFormed";

const app = useApp();
const files = useImageFiles();

const notice = (page: Page) => page.locator(".save-failure-notice");
const composer = (page: Page) => page.locator(".composer input");

async function send(page: Page, text: string) {
  await composer(page).fill(text);
  await composer(page).press("Enter");
  await page.locator(".message-text", { hasText: text }).waitFor();
}

/** The time of day the page formats for `ts`, as the notice writes it. */
const timeOf = (page: Page, ts: number) =>
  page.evaluate((t) => new Intl.DateTimeFormat(undefined, { hour: "numeric", minute: "2-digit" }).format(t), ts);

describe("a workspace too large for local storage", () => {
  it("shows the notice while writes are refused, exports from it, and goes once a write succeeds", async () => {
    const page = await app.open();
    expect(await notice(page).count()).toBe(0);

    // A 2 MB photo fits.
    const people = await openPeopleManager(page);
    await people
      .locator(".user-row")
      .filter({ has: page.locator(".user-row-name", { hasText: "Tamsin Vale" }) })
      .getByRole("button", { name: "Edit" })
      .click();
    const form = page.getByRole("dialog", { name: "Edit user" });
    await chooseFile(page, form.getByRole("button", { name: "Upload photo" }), files.exactLimit);
    await expect.poll(() => form.locator(".logo-editor img").getAttribute("src"), { timeout: 10_000 }).toMatch(/^data:image\/png/);
    await form.getByRole("button", { name: "Save changes" }).click();
    await page.keyboard.press("Escape");
    await expect.poll(async () => wellFormed(await storedState(page)).users[0].avatar?.length ?? 0).toBeGreaterThan(2_700_000);
    await send(page, "Saved with the photo");
    const lastGood = await storedText(page);
    const lastGoodAt = Date.now();
    expect(await notice(page).count()).toBe(0);

    // A 2 MB logo on top does not: the dialog closes and the logo shows, the entry stays.
    let settings = await openWorkspaceSettings(page);
    await chooseFile(page, settings.getByRole("button", { name: "Upload image" }), files.exactLimit);
    await expect
      .poll(() => settings.getByRole("img", { name: "Fernwick HQ" }).getAttribute("src"), { timeout: 10_000 })
      .toMatch(/^data:image\/png/);
    await settings.getByRole("button", { name: "Save" }).click();
    await settings.waitFor({ state: "detached" });
    await notice(page).waitFor();
    expect(await storedText(page)).toBe(lastGood);
    const text = await notice(page).locator("p").textContent();
    const expected = (time: string) =>
      `Changes aren't being saved. The workspace is too large for this app's local storage, so what changed since ${time} will be lost when Murmurel closes. Remove a photo or the logo to make room, or export a copy.`;
    // The last good write was the send just before; allow the minute to have turned.
    expect([expected(await timeOf(page, lastGoodAt)), expected(await timeOf(page, lastGoodAt - 60_000))]).toContain(text);
    // Above the conversation header, in the working pane.
    expect(await page.evaluate(() => document.querySelector(".app-main")!.firstElementChild!.className)).toBe("save-failure-notice");

    // Every later change is refused too, and the notice stays.
    await send(page, "Only in memory");
    expect(await storedText(page)).toBe(lastGood);
    expect(await notice(page).count()).toBe(1);

    // Its button downloads the whole workspace as it is on screen.
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      notice(page).getByRole("button", { name: "Export configuration…" }).click(),
    ]);
    expect(download.suggestedFilename()).toBe("murmurel-fernwick-hq.json");
    const exported = JSON.parse(await readFile((await download.path())!, "utf8"));
    expect(exported.state.workspace.logo).toMatch(/^data:image\/png;base64,/);
    expect(exported.state.messages["channel:c_general"].at(-1).text).toBe("Only in memory");

    // Removing the logo makes room: the next write succeeds and the notice goes.
    settings = await openWorkspaceSettings(page);
    await settings.getByRole("button", { name: "Remove" }).click();
    await settings.getByRole("button", { name: "Save" }).click();
    await notice(page).waitFor({ state: "detached" });
    const saved = wellFormed(await storedState(page));
    expect(saved.workspace.logo).toBeNull();
    expect(saved.messages["channel:c_general"].at(-1)!.text).toBe("Only in memory");

    await page.reload();
    await page.locator(".message-text", { hasText: "Only in memory" }).waitFor();
    expect(await notice(page).count()).toBe(0);
  });

  it("a reload after refused writes shows the last successfully written state", async () => {
    const page = await app.open();
    await send(page, "Written");
    // Fill the rest of the origin's storage so that the next write does not fit.
    await fillOriginStorage(page);
    await send(page, "Lost at the reload");
    await notice(page).waitFor();
    await page.reload();
    await page.locator(".message-text", { hasText: "Written" }).waitFor();
    expect(await page.locator(".message-text", { hasText: "Lost at the reload" }).count()).toBe(0);
    // The start writes back what it read, which fits where it was: nothing to tell.
    expect(await notice(page).count()).toBe(0);
  });
});
