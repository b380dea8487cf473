import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openPeopleManager, storedStateScript, useApp } from "./harness";

const app = useApp();

async function box(page: Page, selector: string) {
  const found = await page.locator(selector).first().boundingBox();
  if (!found) throw new Error(`${selector} is not shown`);
  return found;
}

const style = (page: Page, selector: string, property: string) =>
  page
    .locator(selector)
    .first()
    .evaluate((el, name) => getComputedStyle(el).getPropertyValue(name), property);

const AUBERGINE = "rgb(63, 14, 64)";
const WHITE = "rgb(255, 255, 255)";

function seedWith(changes: { workspaceName?: string; channelName?: string }) {
  const user = (id: string, displayName: string, status: string) => ({
    id,
    name: id.slice(2),
    displayName,
    title: "",
    avatarColor: "#e01e5a",
    avatar: null,
    status,
  });
  return {
    workspace: { name: changes.workspaceName ?? "Fernwick HQ", logo: null },
    users: [user("u_tamsin", "Tamsin Vale", "dnd"), user("u_odile", "Odile Marsh", "away")],
    channels: [{ id: "c_long", name: changes.channelName ?? "general", topic: "", isPrivate: false, memberIds: ["u_tamsin"] }],
    dmGroups: [],
    currentUserId: "u_tamsin",
    messages: {},
  };
}

describe("layout", () => {
  it.each([
    [1280, 800],
    [860, 520],
  ])("keeps the title bar at 40 px, the rail at 70 px and the sidebar at 270 px in a %i × %i window", async (width, height) => {
    const page = await app.open({ viewport: { width, height } });
    await page.locator(".sidebar").waitFor();
    const titlebar = await box(page, ".titlebar");
    const rail = await box(page, ".app-rail");
    const sidebar = await box(page, ".sidebar");
    const main = await box(page, ".app-main");
    expect([titlebar.y, titlebar.width, titlebar.height]).toEqual([0, width, 40]);
    expect([rail.x, rail.y, rail.width, rail.height]).toEqual([0, 40, 70, height - 40]);
    expect([sidebar.x, sidebar.width, sidebar.height]).toEqual([70, 270, height - 40]);
    expect([main.x, main.width, main.height]).toEqual([340, width - 340, height - 40]);
    // The window itself never scrolls.
    const overflow = await page.evaluate(() => {
      const root = document.scrollingElement!;
      return [root.scrollHeight - root.clientHeight, root.scrollWidth - root.clientWidth];
    });
    expect(overflow).toEqual([0, 0]);
    expect((await box(page, ".titlebar-pad")).width).toBeGreaterThanOrEqual(70);
  });

  it("centres the title bar's middle group in a wide window", async () => {
    const page = await app.open({ viewport: { width: 1400, height: 800 } });
    const centre = await box(page, ".titlebar-center");
    expect(Math.abs(centre.x + centre.width / 2 - 700)).toBeLessThanOrEqual(1);
    const search = await box(page, ".titlebar-search");
    expect([search.width, search.height]).toEqual([520, 28]);
  });

  it("cuts long workspace and channel names with an ellipsis, keeping the header's buttons in view", async () => {
    const long = "The Extraordinarily Long Named Workspace Of Many Words";
    const page = await app.open({
      init: storedStateScript(seedWith({ workspaceName: long, channelName: "a-channel-name-that-never-seems-to-end-at-all" })),
    });
    await page.locator(".sidebar").waitFor();
    for (const selector of [".workspace-name", ".channel-name"]) {
      const cut = await page
        .locator(selector)
        .first()
        .evaluate((el) => ({
          overflows: el.scrollWidth > el.clientWidth,
          ellipsis: getComputedStyle(el).textOverflow,
        }));
      expect(cut.overflows).toBe(true);
      expect(cut.ellipsis).toBe("ellipsis");
      expect(await style(page, selector, "white-space")).toBe("nowrap");
    }
    const sidebar = await box(page, ".sidebar");
    for (const selector of [".workspace-title .chevron", ".ws-icon[title='Workspace settings']", ".ws-icon[title='New message']"]) {
      const part = await box(page, selector);
      expect(part.x + part.width).toBeLessThanOrEqual(sidebar.x + sidebar.width);
      expect(part.width).toBeGreaterThan(0);
    }
  });

  it("rings status dots in aubergine on the dark frame and in white on white surfaces", async () => {
    const page = await app.open({ init: storedStateScript(seedWith({})) });
    const starred = ".dm-item .avatar-status";
    expect(await style(page, starred, "border-top-color")).toBe(AUBERGINE);
    expect(await style(page, ".rail-avatar .avatar-status", "border-top-color")).toBe(AUBERGINE);
    expect(await style(page, starred, "background-color")).toBe("rgb(224, 30, 90)");

    // 11 px across, reaching 2 px past the avatar's right and bottom edges.
    const avatar = await box(page, ".dm-item .avatar");
    const dot = await box(page, starred);
    expect([dot.width, dot.height]).toEqual([11, 11]);
    expect([dot.x + dot.width - (avatar.x + avatar.width), dot.y + dot.height - (avatar.y + avatar.height)]).toEqual([2, 2]);
    expect(await style(page, ".dm-item .avatar", "border-top-left-radius")).toBe("4px");

    await (await openPeopleManager(page)).waitFor();
    expect(await style(page, ".user-row .avatar-status", "border-top-color")).toBe(WHITE);
  });

  it("places the menu 52 px below the header's top and 12 px in from its sides, above a window-wide layer", async () => {
    const page = await app.open();
    await page.locator(".workspace-title").click();
    const head = await box(page, ".workspace-head");
    const menu = await box(page, ".dropdown");
    expect(menu.y - head.y).toBe(52);
    expect(menu.x - head.x).toBe(12);
    expect(head.x + head.width - (menu.x + menu.width)).toBe(12);
    const scrim = await box(page, ".menu-scrim");
    expect([scrim.x, scrim.y, scrim.width, scrim.height]).toEqual([0, 0, 1280, 800]);
    expect(await style(page, ".menu-scrim", "z-index")).toBe("20");
    expect(await style(page, ".dropdown", "z-index")).toBe("30");
    expect(await style(page, ".dropdown-label", "text-transform")).toBe("uppercase");
  });

  it("draws a dialog 460 px wide at 8 % of the window's height over a dimmed window", async () => {
    const page = await app.open({ viewport: { width: 1200, height: 900 } });
    await page.locator(".rail-workspace").click();
    await page.getByRole("dialog").waitFor();
    const dialog = await box(page, ".modal");
    expect(dialog.width).toBe(460);
    expect(dialog.y).toBeCloseTo(72, 0);
    expect(dialog.x + dialog.width / 2).toBeCloseTo(600, 0);
    expect(await style(page, ".modal-backdrop", "background-color")).toBe("rgba(0, 0, 0, 0.45)");
    expect(await style(page, ".modal-backdrop", "z-index")).toBe("50");
  });
});
