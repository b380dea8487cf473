import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { storedState, useApp } from "./harness";
import { wellFormed } from "../test/wellFormed";

const app = useApp();

const channelNames = (page: Page) => page.locator(".channel-item .channel-name").allTextContents();
const activeRow = (page: Page) => page.locator(".sidebar [aria-current='true']").textContent();
const title = (page: Page) => page.locator(".conv-title").textContent();

describe("creating conversations in the browser", () => {
  it("creates a channel from the Channels section, lists it last and opens it at once", async () => {
    const page = await app.open();
    // Start on a placeholder view: the new channel must still come into view.
    await page.locator(".rail-item", { hasText: "Activity" }).click();
    await page.getByRole("button", { name: "Create channel" }).click();
    const dialog = page.getByRole("dialog", { name: "Create a channel" });
    const name = dialog.getByRole("textbox", { name: "Name" });
    expect(await name.evaluate((field) => field === document.activeElement)).toBe(true);

    await name.fill("#General");
    await name.press("Enter");
    expect(await dialog.getByRole("alert").textContent()).toBe("#general already exists.");

    await name.fill("  Product Launch  ");
    await dialog.getByRole("textbox", { name: "Topic (optional)" }).fill("  Go-to-market  ");
    await dialog.getByRole("checkbox", { name: "Make private" }).check();
    await dialog.getByRole("textbox", { name: "Topic (optional)" }).press("Enter");
    await dialog.waitFor({ state: "detached" });

    expect(await channelNames(page)).toEqual(["general", "random", "engineering", "design", "product-launch"]);
    expect(await activeRow(page)).toContain("product-launch");
    expect(await title(page)).toBe("product-launch");
    const created = wellFormed(await storedState(page)).channels.at(-1);
    expect(created).toMatchObject({ name: "product-launch", topic: "Go-to-market", isPrivate: true, memberIds: ["u_tamsin"] });
  });

  it("starts a group from the new-message dialog and opens it", async () => {
    const page = await app.open();
    await page.getByRole("button", { name: "New message" }).first().click();
    const dialog = page.getByRole("dialog", { name: "New message" });
    const start = dialog.getByRole("button", { name: /^Start/ });
    expect(await start.isDisabled()).toBe(true);
    await dialog.getByRole("button", { name: "Wren Ashby @wren" }).click();
    await dialog.getByRole("button", { name: "Juniper Acre @juniper" }).click();
    expect(await start.textContent()).toBe("Start group");
    await start.click();
    await dialog.waitFor({ state: "detached" });

    const groups = wellFormed(await storedState(page)).dmGroups;
    expect(groups.at(-1)?.memberIds).toEqual(["u_tamsin", "u_wren", "u_juniper"]);
    expect(await activeRow(page)).toContain("Wren Ashby, Juniper Acre");
  });

  it("reopens an existing group picked in another order, and opens a one-to-one without storing", async () => {
    const page = await app.open();
    const groupsBefore = wellFormed(await storedState(page)).dmGroups;
    const dmRows = await page.locator(".dm-item").count();

    await page.getByRole("button", { name: "New message" }).last().click();
    let dialog = page.getByRole("dialog", { name: "New message" });
    await dialog.getByRole("button", { name: "Wren Ashby @wren" }).click();
    await dialog.getByRole("button", { name: "Casimir Holt @casimir" }).click();
    await dialog.getByRole("button", { name: "Start group" }).click();
    expect(await activeRow(page)).toContain("Casimir Holt, Wren Ashby");

    await page.getByRole("button", { name: "New message" }).last().click();
    dialog = page.getByRole("dialog", { name: "New message" });
    await dialog.getByRole("button", { name: "Rufus Penhale @rufus" }).click();
    await dialog.getByRole("button", { name: "Start message" }).click();
    expect(await activeRow(page)).toContain("Rufus Penhale");
    expect(await title(page)).toBe("Rufus Penhale");

    expect(wellFormed(await storedState(page)).dmGroups).toEqual(groupsBefore);
    expect(await page.locator(".dm-item").count()).toBe(dmRows);
  });
});
