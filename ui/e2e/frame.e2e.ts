import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { storedStateScript, useApp } from "./harness";

const app = useApp();

const sidebar = (page: Page) => page.getByRole("complementary", { name: "Sidebar" });
const rail = (page: Page) => page.getByRole("navigation", { name: "Navigation" });
const highlightedRows = (page: Page) =>
  sidebar(page)
    .locator("[aria-current]")
    .evaluateAll((rows) => rows.map((row) => row.getAttribute("aria-label") ?? row.textContent));
const rowNames = (page: Page, role: string) =>
  sidebar(page)
    .locator(`.${role}`)
    .evaluateAll((rows) => rows.map((row) => row.getAttribute("aria-label") ?? row.textContent));

describe("application frame", () => {
  it("starts at home on the seed's first channel with every row in store order", async () => {
    const page = await app.open();
    await sidebar(page).waitFor();
    expect(await highlightedRows(page)).toEqual(["# general"]);
    expect(await page.locator(".conv-title").first().textContent()).toBe("general");
    expect(await rail(page).locator(".rail-item.active").textContent()).toBe("Home");

    expect(await rowNames(page, "shortcut-item")).toEqual(["Threads", "Huddles", "Drafts & sent3", "Directories"]);
    expect(await rowNames(page, "channel-item")).toEqual(["# general", "# random", "# engineering", "# design"]);
    expect(await rowNames(page, "dm-item")).toEqual([
      "Tamsin Vale, you",
      "Odile Marsh, Rufus Penhale",
      "Odile Marsh, Rufus Penhale, Juniper Acre",
      "Casimir Holt, Wren Ashby",
      "Odile Marsh",
      "Rufus Penhale",
      "Juniper Acre",
      "Casimir Holt",
      "Wren Ashby",
    ]);
    expect(await sidebar(page).locator(".you-tag").textContent()).toBe("you");
    expect(await page.getByRole("textbox", { name: "Search" }).getAttribute("placeholder")).toBe("Search Fernwick HQ");
  });

  it("shows each rail item's placeholder and returns to the selection with Home", async () => {
    const page = await app.open();
    await sidebar(page).getByRole("button", { name: "# engineering" }).click();

    const placeholders: [string, string, string][] = [
      ["DMs", "Direct messages", "All your direct and group messages in one place."],
      ["Activity", "Activity", "Mentions, reactions, and other activity show up here."],
      ["Later", "Later", "Items you've saved for later are collected here."],
      ["Files", "Files", "Every file shared across your channels and DMs."],
      ["More", "More", "Canvases, lists, files, and more."],
    ];
    const glyphs = ["💬", "🔔", "🔖", "🗂️", "•••"];
    for (const [index, [item, title, blurb]] of placeholders.entries()) {
      await rail(page).getByRole("button", { name: item, exact: true }).click();
      const pane = page.locator(".placeholder");
      expect(await pane.getByRole("heading").textContent()).toBe(title);
      expect(await pane.locator("p").textContent()).toBe(blurb);
      expect(await pane.locator(".placeholder-glyph").textContent()).toBe(glyphs[index]);
      expect(await page.locator(".conv-head .conv-title").textContent()).toBe(title);
      expect(await highlightedRows(page)).toEqual(["# engineering"]);
    }

    await rail(page).getByRole("button", { name: "Home" }).click();
    expect(await page.locator(".conv-title").first().textContent()).toBe("engineering");
  });

  it("shows a shortcut's placeholder, and selecting from the sidebar returns the rail home", async () => {
    const page = await app.open();
    await sidebar(page)
      .getByRole("button", { name: /Huddles/ })
      .click();
    expect(await page.locator(".placeholder h2").textContent()).toBe("Huddles");
    expect(await page.locator(".placeholder p").textContent()).toBe("Start a quick audio huddle with your team.");

    await rail(page).getByRole("button", { name: "Later" }).click();
    await sidebar(page)
      .getByRole("button", { name: /Huddles/ })
      .click();
    expect(await rail(page).locator(".rail-item.active").textContent()).toBe("Home");
    expect(await page.locator(".placeholder h2").textContent()).toBe("Huddles");
  });

  it('keeps the channel id "" selected in a workspace without channels', async () => {
    const state = {
      workspace: { name: "Empty", logo: null },
      users: [{ id: "u_a", name: "a", displayName: "Ann", title: "", avatarColor: "#e01e5a", avatar: null, status: "active" }],
      channels: [],
      dmGroups: [],
      currentUserId: "u_a",
      messages: {},
    };
    const page = await app.open({ init: storedStateScript(state) });
    await sidebar(page).waitFor();
    expect(await page.locator(".conv-title").first().textContent()).toBe("unknown");
    expect(await highlightedRows(page)).toEqual([]);
  });

  it("gives the title bar's inert controls their names and changes nothing when they are used", async () => {
    const page = await app.open();
    for (const name of ["Back", "Forward", "History", "Help"]) {
      const button = page.locator(".titlebar").getByRole("button", { name });
      expect(await button.getAttribute("title")).toBe(name);
      await button.click();
    }
    await page.getByRole("textbox", { name: "Search" }).fill("random");
    expect(await highlightedRows(page)).toEqual(["# general"]);
    expect(await page.locator(".conv-title").first().textContent()).toBe("general");
    expect(await page.locator("[data-drag-region]").evaluateAll((els) => els.map((el) => el.className))).toEqual([
      "titlebar",
      "titlebar-pad",
      "titlebar-right",
    ]);
  });
});
