// The dialogs' looks: computed styles for the rules that are easy to get
// wrong, and a screenshot of each dialog (written to the system's temporary
// folder) for a person to look at.
import { mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { chooseFile, useImageFiles } from "./dialogFiles";
import { firstStartState, openPeopleManager, openWorkspaceSettings, storedStateScript, useApp } from "./harness";

const app = useApp();
const files = useImageFiles();
const SHOTS = join(tmpdir(), "murmurel-dialog-shots");
mkdirSync(SHOTS, { recursive: true });

const BLUE = "rgb(17, 100, 163)";
const FIELD_BORDER = "rgb(182, 182, 182)";

function style(locator: Locator, ...names: string[]) {
  return locator.evaluate((element, keys) => {
    const computed = getComputedStyle(element);
    return Object.fromEntries(keys.map((key) => [key, computed.getPropertyValue(key)]));
  }, names);
}

async function shot(page: Page, name: string) {
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

/** The seed as the app writes it, with `extraUsers` more users appended. */
async function seedWithUsers(extraUsers: number) {
  const state = await firstStartState(app);
  for (let i = 1; i <= extraUsers; i++) {
    state.users.push({ ...state.users[i % 6], id: `u_extra${i}`, name: `extra${i}`, displayName: `Extra Person ${i}` });
  }
  return storedStateScript(state);
}

describe("dialog looks", () => {
  it("create channel: the framed # field shows no focus ring, the topic field does", async () => {
    const page = await app.open();
    await page.getByRole("button", { name: "Create channel" }).click();
    const dialog = page.getByRole("dialog", { name: "Create a channel" });
    const frame = dialog.locator(".prefixed-input");
    const name = dialog.getByRole("textbox", { name: "Name" });

    expect(await name.evaluate((field) => field === document.activeElement)).toBe(true);
    expect(await style(frame, "border-top-color", "box-shadow")).toEqual({ "border-top-color": FIELD_BORDER, "box-shadow": "none" });
    expect(await style(name, "border-top-style", "box-shadow", "outline-style")).toEqual({
      "border-top-style": "none",
      "box-shadow": "none",
      "outline-style": "none",
    });

    const topic = dialog.getByRole("textbox", { name: "Topic (optional)" });
    await topic.focus();
    expect(await style(topic, "border-top-color", "box-shadow", "font-size")).toEqual({
      "border-top-color": BLUE,
      "box-shadow": `${BLUE} 0px 0px 0px 1px`,
      "font-size": "15px",
    });
    expect(await style(dialog.locator(".muted", { hasText: "(optional)" }), "color")).toEqual({ color: "rgb(97, 96, 97)" });

    await dialog.getByRole("button", { name: "Create" }).click();
    expect(await style(dialog.getByRole("alert"), "color", "font-weight")).toEqual({
      color: "rgb(224, 30, 90)",
      "font-weight": "600",
    });
    await shot(page, "create-channel");
  });

  it("new message: a picked row keeps its colours under the pointer; a disabled start is half opaque; the list scrolls past 320 px", async () => {
    const page = await app.open({ init: await seedWithUsers(10) });
    await page.getByRole("button", { name: "New message" }).first().click();
    const dialog = page.getByRole("dialog", { name: "New message" });
    const start = dialog.getByRole("button", { name: "Start message" });
    expect(await style(start, "opacity", "cursor")).toEqual({ opacity: "0.5", cursor: "not-allowed" });

    const list = dialog.locator(".compose-list");
    const { height, scrollable } = await list.evaluate((element) => ({
      height: element.getBoundingClientRect().height,
      scrollable: element.scrollHeight > element.clientHeight,
    }));
    expect(height).toBe(320);
    expect(scrollable).toBe(true);

    const odile = dialog.getByRole("button", { name: "Odile Marsh @odile" });
    await odile.click();
    await dialog.getByRole("button", { name: "Casimir Holt @casimir" }).click();
    await odile.hover();
    expect(await style(odile, "background-color", "border-top-color")).toEqual({
      "background-color": "rgb(238, 246, 255)",
      "border-top-color": "rgb(188, 220, 255)",
    });
    expect(await style(odile.locator(".compose-check"), "color")).toEqual({ color: BLUE });
    expect(await style(odile.locator(".avatar-status"), "border-top-color")).toEqual({ "border-top-color": "rgb(255, 255, 255)" });
    await shot(page, "new-message");
  });

  it("people manager: the last user's Delete is drawn disabled in its danger colours", async () => {
    const state = await firstStartState(app);
    const page = await app.open({ init: storedStateScript({ ...state, users: state.users.slice(0, 1) }) });
    const remove = (await openPeopleManager(page)).getByRole("button", { name: "Delete" });
    expect(await remove.getAttribute("title")).toBe("Can't delete the last user");
    expect(await style(remove, "opacity", "color", "border-top-color")).toEqual({
      opacity: "0.5",
      color: "rgb(224, 30, 90)",
      "border-top-color": "rgb(230, 168, 186)",
    });
  });

  it("people manager: rows, the confirmation bar, and a tall list that scrolls under a fixed head", async () => {
    const page = await app.open({ init: await seedWithUsers(8), viewport: { width: 900, height: 600 } });
    const dialog = await openPeopleManager(page);
    expect((await dialog.boundingBox())?.width).toBe(540);
    const firstRow = dialog.locator(".user-row").first();
    const heights = await firstRow
      .locator(".user-row-actions button")
      .evaluateAll((buttons) => buttons.map((button) => button.getBoundingClientRect().height));
    expect(new Set(heights).size).toBe(1);
    expect(await style(firstRow.locator(".you-tag"), "background-color", "color")).toEqual({
      "background-color": BLUE,
      color: "rgb(255, 255, 255)",
    });

    await dialog.locator(".user-row").nth(2).getByRole("button", { name: "Delete" }).click();
    const bar = dialog.locator(".confirm-bar");
    expect(await style(bar, "background-color", "border-top-color")).toEqual({
      "background-color": "rgb(253, 238, 242)",
      "border-top-color": "rgb(243, 198, 211)",
    });
    await shot(page, "people-list-confirm");

    // The box stops at 84% of the window; its body scrolls and the head stays.
    const box = await dialog.boundingBox();
    expect(box!.height).toBeLessThanOrEqual(600 * 0.84 + 0.5);
    const body = dialog.locator(".modal-body");
    await body.evaluate((element) => element.scrollTo(0, element.scrollHeight));
    expect(await bar.isVisible()).toBe(true);
    const head = await dialog.locator(".modal-head").boundingBox();
    expect(head!.y).toBeCloseTo(box!.y, 0);
    await shot(page, "people-list-scrolled");
  });

  it("user form: the chosen swatch's ring, the photo preview and the form's own fields", async () => {
    const page = await app.open();
    await openPeopleManager(page);
    await page.getByRole("button", { name: "+ Add user" }).click();
    const form = page.getByRole("dialog", { name: "Add user" });
    expect((await form.boundingBox())?.width).toBe(460);
    await form.getByRole("textbox", { name: "Full name" }).fill("Build Bot");
    const swatch = form.getByRole("button", { name: "Color #7c3aed" });
    await swatch.click();
    expect(await style(swatch, "border-top-color", "box-shadow", "width")).toEqual({
      "border-top-color": "rgb(29, 28, 29)",
      "box-shadow": "rgb(255, 255, 255) 0px 0px 0px 2px inset",
      width: "28px",
    });
    const preview = form.locator(".logo-editor .avatar");
    expect(await style(preview, "width", "border-top-left-radius", "background-color", "font-size")).toEqual({
      width: "56px",
      "border-top-left-radius": "12px",
      "background-color": "rgb(124, 58, 237)",
      "font-size": "22px",
    });
    await shot(page, "add-user");

    await chooseFile(page, form.getByRole("button", { name: "Upload photo" }), files.svg);
    await form.locator(".logo-editor img").waitFor();
    await form.getByRole("button", { name: "Add user" }).click();
    await page.getByRole("dialog", { name: "Manage users" }).waitFor();
    await page.locator(".user-row").last().getByRole("button", { name: "Edit" }).click();
    await page.getByRole("dialog", { name: "Edit user" }).locator(".logo-editor img").waitFor();
    await shot(page, "edit-user-photo");
  });

  it("workspace settings: preview tile sizes and the hint", async () => {
    const page = await app.open();
    const dialog = await openWorkspaceSettings(page);
    const tile = dialog.locator(".ws-logo-fallback");
    expect(await style(tile, "width", "border-top-left-radius", "font-size")).toEqual({
      width: "64px",
      "border-top-left-radius": "16.64px",
      "font-size": "23.04px",
    });
    expect(await style(dialog.locator(".logo-hint"), "margin-top", "line-height", "font-size")).toEqual({
      "margin-top": "2px",
      "line-height": "18.2px",
      "font-size": "13px",
    });
    await shot(page, "workspace-settings");
    await chooseFile(page, dialog.getByRole("button", { name: "Upload image" }), files.png);
    await dialog.locator(".ws-logo-img").waitFor();
    await chooseFile(page, dialog.getByRole("button", { name: "Replace image" }), files.text);
    await dialog.getByRole("alert").waitFor();
    await shot(page, "workspace-settings-logo-error");
  });
});
