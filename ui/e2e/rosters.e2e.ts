// Long lists at full size: the people manager, the new-message list and the
// sidebar with 20,000 users draw only the rows in view, yet every row stays
// reachable by scrolling and by keyboard; and a large file goes through the
// real file chooser into the import.
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { grow, largeWorkspace } from "../bench/largeWorkspace.mjs";
import type { WellFormedState } from "../src/store/model";
import { chooseFile } from "./dialogFiles";
import { firstStartState, menuEntry, openPeopleManager, storedState, storedStateScript, useApp } from "./harness";
import { wellFormed } from "../test/wellFormed";

const app = useApp();
const USERS = 20_000;

let roster: WellFormedState;
beforeAll(async () => {
  roster = wellFormed(grow(await firstStartState(app), { users: USERS - 6 }));
});

const openRoster = () => app.open({ init: storedStateScript(roster) });

/** The row at 1-based place `n` of the whole list, found by the place it states. */
const rowAt = (list: Locator, n: number) => list.locator(`[aria-posinset="${n}"]`);

/** The 1-based place of the row holding the focus, or null. */
const focusedPlace = (page: Page) =>
  page.evaluate(() => document.activeElement?.closest("[aria-posinset]")?.getAttribute("aria-posinset") ?? null);

/** Scrolls `scroller` to its end and waits for the row at place `n` to be drawn. */
async function scrollToEnd(scroller: Locator, list: Locator, n: number) {
  await scroller.evaluate((element) => (element.scrollTop = element.scrollHeight));
  await rowAt(list, n).waitFor();
}

describe(`people manager with ${USERS.toLocaleString("en-US")} users`, () => {
  it("draws a window of rows that each state their place in the whole list, first row first", async () => {
    const page = await openRoster();
    const dialog = await openPeopleManager(page);
    const list = dialog.locator(".user-list");
    expect(await dialog.locator(".user-manager-bar .muted").textContent()).toBe(`${USERS} members`);
    const drawn = await list.locator(".user-row").count();
    expect(drawn).toBeGreaterThan(5);
    expect(drawn).toBeLessThan(100);
    expect(
      new Set(await list.locator(".user-row").evaluateAll((rows) => rows.map((row) => row.getAttribute("aria-setsize")))),
    ).toEqual(new Set([String(USERS)]));
    expect(await rowAt(list, 1).locator(".user-row-name").textContent()).toBe("Tamsin Valeyou");
  });

  it("reaches the last row by scrolling, with its texts, and deletes it after the confirmation", async () => {
    const page = await openRoster();
    const dialog = await openPeopleManager(page);
    const list = dialog.locator(".user-list");
    await scrollToEnd(list, list, USERS);
    const last = rowAt(list, USERS);
    // The 19,994th generated user: numbered from 1, no title every fifth, statuses in turn.
    expect(await last.locator(".user-row-name").textContent()).toBe("Person 19994");
    expect(await last.locator(".user-row-sub").textContent()).toBe("@person19994 \u00b7 Title 19994 \u00b7 Away");
    expect(await last.getByRole("button").allTextContents()).toEqual(["Switch to", "Edit", "Delete"]);

    await last.getByRole("button", { name: "Delete" }).click();
    const bar = dialog.locator(".confirm-bar");
    expect(await bar.textContent()).toContain("Delete Person 19994? Their messages stay in the transcript.");
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Cancel");
    await bar.getByRole("button", { name: "Delete" }).click();
    await bar.waitFor({ state: "detached" });

    expect(await dialog.locator(".user-manager-bar .muted").textContent()).toBe(`${USERS - 1} members`);
    const users = wellFormed(await storedState(page)).users;
    expect(users).toHaveLength(USERS - 1);
    expect(users.at(-1)?.displayName).toBe("Person 19993");
  });

  it("wraps Shift+Tab from the dialog's start to the last row's last control, not to the last row in view", async () => {
    const page = await openRoster();
    const dialog = await openPeopleManager(page);
    await dialog.waitFor();
    // The dialog itself holds the focus when it opens.
    await page.keyboard.press("Shift+Tab");
    await expect.poll(() => focusedPlace(page)).toBe(String(USERS));
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Delete");
  });

  it("moves between rows by keyboard: End to the last, arrows one by one, Home back to the first", async () => {
    const page = await openRoster();
    const dialog = await openPeopleManager(page);
    const list = dialog.locator(".user-list");
    await rowAt(list, 2).getByRole("button", { name: "Edit" }).focus();

    const steps: [key: string, place: string, control: string][] = [
      ["End", String(USERS), "Edit"],
      ["ArrowUp", String(USERS - 1), "Edit"],
      ["ArrowDown", String(USERS), "Edit"],
      ["ArrowDown", String(USERS), "Edit"],
      ["Home", "1", "Edit"],
      ["ArrowDown", "2", "Edit"],
    ];
    for (const [key, place, control] of steps) {
      await page.keyboard.press(key);
      await expect.poll(() => focusedPlace(page), { message: `after ${key}` }).toBe(place);
      expect(await page.evaluate(() => document.activeElement?.textContent)).toBe(control);
    }

    // The focused row survives scrolling far away from it, so Tab still works from there.
    await page.keyboard.press("End");
    await expect.poll(() => focusedPlace(page)).toBe(String(USERS));
    await list.evaluate((element) => (element.scrollTop = 0));
    await rowAt(list, 1).waitFor();
    expect(await focusedPlace(page)).toBe(String(USERS));
    await page.keyboard.press("Enter");
    expect(await page.getByRole("dialog", { name: "Edit user" }).getByLabel("Full name").inputValue()).toBe("Person 19994");
  });
});

describe(`new-message list with ${USERS.toLocaleString("en-US")} users`, () => {
  async function openCompose(page: Page) {
    await page.getByRole("button", { name: "New message", exact: true }).first().click();
    const dialog = page.getByRole("dialog", { name: "New message" });
    return { dialog, list: dialog.locator(".compose-list") };
  }

  it("picks the first and, after scrolling, the last person into a group in picking order", async () => {
    const page = await openRoster();
    const { dialog, list } = await openCompose(page);
    expect(await rowAt(list, 1).getAttribute("aria-setsize")).toBe(String(USERS - 1));
    expect(await list.locator(".compose-row").count()).toBeLessThan(60);
    await rowAt(list, 1).getByRole("button").click();
    await scrollToEnd(list, list, USERS - 1);
    const last = rowAt(list, USERS - 1).getByRole("button");
    expect(await last.getAttribute("aria-label")).toBe("Person 19994 @person19994");
    await last.click();
    expect(await last.getAttribute("aria-pressed")).toBe("true");
    expect(await last.locator(".compose-check").textContent()).toBe("\u2713");

    await dialog.getByRole("button", { name: "Start group" }).click();
    await dialog.waitFor({ state: "detached" });
    const groups = wellFormed(await storedState(page)).dmGroups;
    expect(groups.at(-1)?.memberIds).toEqual(["u_tamsin", "u_odile", "u_gen19994"]);
  });

  it("reaches the last person by keyboard and starts a one-to-one conversation with them", async () => {
    const page = await openRoster();
    const { dialog, list } = await openCompose(page);
    await rowAt(list, 1).getByRole("button").focus();
    await page.keyboard.press("End");
    await expect.poll(() => focusedPlace(page)).toBe(String(USERS - 1));
    await page.keyboard.press("Space");
    expect(
      await rowAt(list, USERS - 1)
        .getByRole("button")
        .getAttribute("aria-pressed"),
    ).toBe("true");
    await page.keyboard.press("Home");
    await expect.poll(() => focusedPlace(page)).toBe("1");
    expect(await rowAt(list, 1).getByRole("button").getAttribute("aria-pressed")).toBe("false");

    await dialog.getByRole("button", { name: "Start message" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await page.locator(".conv-title").textContent()).toBe("Person 19994");
    // Its row, far down the sidebar, is brought into view as the active one.
    const active = page.locator(".sidebar .dm-item.active");
    await active.waitFor();
    expect(await active.getAttribute("aria-label")).toBe("Person 19994");
    await expect
      .poll(() =>
        active.evaluate((row) => {
          const [box, pane] = [row.getBoundingClientRect(), row.closest(".sidebar-scroll")!.getBoundingClientRect()];
          return box.top >= pane.top && box.bottom <= pane.bottom;
        }),
      )
      .toBe(true);
  });
});

describe(`sidebar with ${USERS.toLocaleString("en-US")} direct conversations`, () => {
  it("draws a window of rows and opens the last conversation after scrolling to it", async () => {
    const page = await openRoster();
    const sidebar = page.locator(".sidebar");
    expect(await sidebar.locator(".dm-item").count()).toBeLessThan(100);
    await sidebar.locator(".sidebar-scroll").evaluate((element) => (element.scrollTop = element.scrollHeight));
    const last = sidebar.getByRole("button", { name: "Person 19994", exact: true });
    await last.click();
    expect(await last.getAttribute("aria-current")).toBe("true");
    // The rows above the Direct messages section are unchanged in number and order.
    await sidebar.locator(".sidebar-scroll").evaluate((element) => (element.scrollTop = 0));
    expect(await sidebar.locator(".channel-item").allTextContents()).toEqual(
      roster.channels.map((c) => `${c.isPrivate ? "\u{1F512}" : "#"}${c.name}`),
    );
  });
});

describe("import of a large file", () => {
  let dir: string;
  beforeAll(async () => {
    dir = await mkdtemp(join(tmpdir(), "murmurel-large-import-"));
  });
  afterAll(async () => {
    await rm(dir, { recursive: true, force: true });
  });

  it("summarises a 10 MB export document chosen in the real file chooser and loads it on confirmation", async () => {
    const state = largeWorkspace({ name: "Big Import", users: 3_000, channels: 120, messages: 45_000 });
    const text = JSON.stringify({ app: "murmurel", version: 4, exportedAt: "2025-03-14T09:26:53.589Z", state }, null, 2);
    expect(text.length).toBeGreaterThan(10_000_000);
    const path = join(dir, "big.json");
    await writeFile(path, text);

    const page = await app.open();
    await chooseFile(page, await menuEntry(page, "Import configuration…"), path);
    const dialog = page.getByRole("dialog", { name: "Load configuration?" });
    await dialog.waitFor({ timeout: 30_000 });
    expect(await dialog.locator(".import-lead").textContent()).toBe("This replaces your current workspace with Big Import.");
    expect(await dialog.locator(".import-summary li").allTextContents()).toEqual([
      "3000 users",
      "120 channels",
      "0 group DMs",
      "45000 messages",
    ]);
    await dialog.getByRole("button", { name: "Load configuration" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await page.locator(".workspace-name").textContent()).toBe("Big Import");
  });
});
