import { describe, expect, it } from "vitest";
import type { Locator } from "playwright-core";
import { chooseFile, PNG_DATA_URL, useImageFiles } from "./dialogFiles";
import { menuEntry, openPeopleManager, storedState, useApp } from "./harness";
import { wellFormed } from "../test/wellFormed";

const app = useApp();
const files = useImageFiles();

function row(dialog: Locator, displayName: string) {
  return dialog.locator(".user-row").filter({ has: dialog.page().locator(".user-row-name", { hasText: displayName }) });
}

async function confirmDelete(dialog: Locator, displayName: string) {
  await row(dialog, displayName).getByRole("button", { name: "Delete" }).click();
  const bar = dialog.locator(".confirm-bar");
  expect(await bar.textContent()).toContain(`Delete ${displayName}? Their messages stay in the transcript.`);
  await bar.getByRole("button", { name: "Delete" }).click();
  await bar.waitFor({ state: "detached" });
}

const youRows = (dialog: Locator) =>
  dialog
    .locator(".user-row")
    .filter({ has: dialog.page().locator(".you-tag") })
    .locator(".user-row-name > span:first-child")
    .allTextContents();

describe("people manager in the browser", () => {
  it("deleting the current user moves 'you' to the first remaining user, everywhere", async () => {
    const page = await app.open();
    const dialog = await openPeopleManager(page);
    expect(await youRows(dialog)).toEqual(["Tamsin Vale"]);
    await confirmDelete(dialog, "Tamsin Vale");

    expect(await youRows(dialog)).toEqual(["Odile Marsh"]);
    expect(await row(dialog, "Odile Marsh").getByRole("button", { name: "Switch to" }).count()).toBe(0);
    expect(await dialog.locator(".user-manager-bar .muted").textContent()).toBe("5 members");
    await page.keyboard.press("Escape");
    expect(wellFormed(await storedState(page)).currentUserId).toBe("u_odile");
    expect(await page.locator(".rail-avatar").getAttribute("title")).toBe("Odile Marsh \u2014 switch user");
    expect(
      await page
        .locator(".dm-item", { has: page.locator(".you-tag") })
        .locator(".dm-name")
        .textContent(),
    ).toBe("Odile Marsh");
  });

  it("deleting a member of a three-person group removes the group from the sidebar", async () => {
    const page = await app.open();
    const groupRow = page.locator(".dm-item .dm-name", { hasText: "Casimir Holt, Wren Ashby" });
    expect(await groupRow.count()).toBe(1);
    const dialog = await openPeopleManager(page);
    await confirmDelete(dialog, "Wren Ashby");
    await page.keyboard.press("Escape");

    expect(await groupRow.count()).toBe(0);
    expect(wellFormed(await storedState(page)).dmGroups.map((group) => group.id)).toEqual(["d_planning", "d_launch"]);
  });

  it("an edited user's messages show the new name", async () => {
    const page = await app.open();
    const authors = page.locator(".message-author", { hasText: /^Odile/ });
    expect(await authors.allTextContents()).toContain("Odile Marsh");
    const dialog = await openPeopleManager(page);
    await row(dialog, "Odile Marsh").getByRole("button", { name: "Edit" }).click();
    const form = page.getByRole("dialog", { name: "Edit user" });
    await form.getByRole("textbox", { name: "Full name" }).fill("Odile Penhale");
    await form.getByRole("textbox", { name: "Title" }).press("Enter");
    await page.getByRole("dialog", { name: "Manage users" }).waitFor();
    await page.keyboard.press("Escape");

    const names = await authors.allTextContents();
    expect(names.length).toBeGreaterThan(0);
    expect(new Set(names)).toEqual(new Set(["Odile Penhale"]));
    const odile = wellFormed(await storedState(page)).users[1];
    expect(odile).toMatchObject({ id: "u_odile", name: "odile", displayName: "Odile Penhale" });
  });

  it("adds a user from the menu's Add user: the manager closes and the user is last", async () => {
    const page = await app.open();
    await (await menuEntry(page, "Add user")).click();
    const form = page.getByRole("dialog", { name: "Add user" });
    await form.getByRole("textbox", { name: "Full name" }).fill("Build Bot");
    await form.getByRole("textbox", { name: "Username" }).fill(" @Build Bot ");
    await form.getByRole("button", { name: "Add user" }).click();
    await form.waitFor({ state: "detached" });

    const state = wellFormed(await storedState(page));
    expect(state.users.at(-1)).toMatchObject({ displayName: "Build Bot", name: "buildbot", status: "active", avatar: null });
    expect(state.currentUserId).toBe("u_tamsin");
    expect(await page.locator(".dm-item .dm-name").last().textContent()).toBe("Build Bot");
  });

  it("takes photos from real files with the type and size rules, keeping the last good one", async () => {
    const page = await app.open();
    const dialog = await openPeopleManager(page);
    await row(dialog, "Tamsin Vale").getByRole("button", { name: "Edit" }).click();
    const form = page.getByRole("dialog", { name: "Edit user" });
    const preview = form.locator(".logo-editor img");
    const error = form.getByRole("alert");

    await chooseFile(page, form.getByRole("button", { name: "Upload photo" }), files.png);
    await expect.poll(() => preview.getAttribute("src")).toBe(PNG_DATA_URL);
    expect(await form.getByText("(used if no photo)").count()).toBe(1);

    const refusals = [
      [files.text, "Please choose an image file."],
      [files.overLimit, "That image is over 2 MB. Pick a smaller one."],
    ];
    for (const [path, message] of refusals) {
      await chooseFile(page, form.getByRole("button", { name: "Replace photo" }), path);
      await expect.poll(() => error.textContent()).toBe(message);
      expect(await preview.getAttribute("src")).toBe(PNG_DATA_URL);
    }

    await chooseFile(page, form.getByRole("button", { name: "Replace photo" }), files.exactLimit);
    await expect.poll(() => error.count(), { timeout: 10_000 }).toBe(0);
    await expect.poll(() => preview.getAttribute("src")).not.toBe(PNG_DATA_URL);
    await chooseFile(page, form.getByRole("button", { name: "Replace photo" }), files.svg);
    await expect.poll(() => preview.getAttribute("src")).toMatch(/^data:image\/svg\+xml;base64,/);

    await form.getByRole("button", { name: "Save changes" }).click();
    const stored = wellFormed(await storedState(page)).users[0].avatar;
    expect(stored).toMatch(/^data:image\/svg\+xml;base64,/);
    expect(await page.locator(".rail-avatar img").getAttribute("src")).toBe(stored);

    // Remove: the initials come back on the chosen colour and no photo is stored.
    await row(page.getByRole("dialog", { name: "Manage users" }), "Tamsin Vale")
      .getByRole("button", { name: "Edit" })
      .click();
    await form.getByRole("button", { name: "Remove" }).click();
    expect(await form.locator(".logo-editor .avatar").getAttribute("data-initials")).toBe("TV");
    expect(await form.getByText("(used if no photo)").count()).toBe(0);
    await form.getByRole("button", { name: "Save changes" }).click();
    expect(wellFormed(await storedState(page)).users[0].avatar).toBeNull();
  });
});
