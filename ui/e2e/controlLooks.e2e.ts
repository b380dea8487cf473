// Placement and looks of controls that the engine would otherwise draw its own
// way: the emoji picker under the action bar, the status choice list beside
// the text fields, and the scroll bars of the dark and light regions.
import type { Locator } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openPeopleManager, useApp } from "./harness";

const app = useApp();

async function box(locator: Locator) {
  const found = await locator.boundingBox();
  if (!found) throw new Error("not shown");
  return found;
}

describe("control looks", () => {
  it("places the emoji picker 4 px below the action bar, right edges flush", async () => {
    const page = await app.open();
    const row = page.locator(".message").first();
    await row.hover();
    await row.getByRole("button", { name: "Add reaction" }).click();
    const bar = await box(page.locator(".msg-actions.picker-open"));
    const picker = await box(page.locator(".emoji-picker"));
    expect(picker.y - (bar.y + bar.height)).toBe(4);
    expect(picker.x + picker.width).toBe(bar.x + bar.width);
  });

  it("draws the status list like the text fields: same height, own look with a chevron", async () => {
    const page = await app.open();
    await (await openPeopleManager(page)).getByRole("button", { name: "Edit" }).first().click();
    const form = page.getByRole("dialog", { name: "Edit user" });
    const select = form.locator(".user-form select");
    const field = form.getByRole("textbox", { name: "Title" });
    expect((await box(select)).height).toBe((await box(field)).height);
    const look = await select.evaluate((element) => {
      const style = getComputedStyle(element);
      return [style.appearance, style.backgroundColor, style.borderTopColor, style.backgroundImage.startsWith("url(")];
    });
    expect(look).toEqual(["none", "rgb(255, 255, 255)", "rgb(182, 182, 182)", true]);
  });

  it.each([
    [".sidebar-scroll", "dark"],
    [".app-rail", "dark"],
    [".titlebar", "dark"],
    [".messages", "light"],
  ])("gives %s the %s scroll bar scheme", async (selector, scheme) => {
    const page = await app.open();
    const shown = await page.locator(selector).evaluate((element) => getComputedStyle(element).colorScheme);
    expect(shown).toBe(scheme);
  });

  it.each([
    ["the workspace menu", ".dropdown", ".workspace-title"],
    ["a dialog", ".modal-backdrop", ".rail-avatar"],
  ])("keeps %s light over the dark frame", async (_name, selector, opener) => {
    const page = await app.open();
    await page.locator(opener).click();
    expect(await page.locator(selector).evaluate((element) => getComputedStyle(element).colorScheme)).toBe("light");
  });
});
