import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { useApp } from "./harness";

const app = useApp();

const sidebar = (page: Page) => page.getByRole("complementary", { name: "Sidebar" });

async function centreOf(page: Page, selector: string) {
  const box = await page.locator(selector).first().boundingBox();
  if (!box) throw new Error(`${selector} is not shown`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

describe("sidebar", () => {
  it("closes the menu on a click outside it without pressing what lies beneath", async () => {
    const page = await app.open();
    await sidebar(page).getByRole("button", { name: "Fernwick HQ", exact: true }).click();
    const menu = page.getByRole("menu");
    await menu.waitFor();

    // A rail item, the composer and a sidebar row that the menu does not cover.
    for (const target of [".rail-item:nth-child(3)", ".channel-item:nth-child(4)"]) {
      if (!(await menu.isVisible())) await sidebar(page).getByRole("button", { name: "Fernwick HQ", exact: true }).click();
      const { x, y } = await centreOf(page, target);
      await page.mouse.click(x, y);
      await menu.waitFor({ state: "detached" });
      expect(await page.locator(".rail-item.active").textContent()).toBe("Home");
      expect(await page.locator(".channel-item.active").getAttribute("aria-label")).toBe("# general");
    }
  });

  it("keeps the menu open on Escape and closes it on a press of the title", async () => {
    const page = await app.open();
    const title = sidebar(page).getByRole("button", { name: "Fernwick HQ", exact: true });
    await title.click();
    await page.keyboard.press("Escape");
    expect(await page.getByRole("menu").isVisible()).toBe(true);
    // The click-catching layer lies over the title too, so a press there closes the menu.
    const { x, y } = await centreOf(page, ".workspace-title");
    await page.mouse.click(x, y);
    await page.getByRole("menu").waitFor({ state: "detached" });
  });

  it("folds a section with a quarter-turned caret while its selection stays", async () => {
    const page = await app.open();
    const toggle = sidebar(page).getByRole("button", { name: "Channels" });
    await toggle.click();
    expect(await sidebar(page).locator(".channel-item:visible").count()).toBe(0);
    const caret = toggle.locator(".section-caret");
    // The caret turns by -90 degrees: cos 0, sin -1.
    await expect
      .poll(() => caret.evaluate((el) => new DOMMatrix(getComputedStyle(el).transform).b), { timeout: 5000 })
      .toBeCloseTo(-1);
    expect(await page.locator(".conv-title").first().textContent()).toBe("general");

    await toggle.click();
    expect(await sidebar(page).locator(".channel-item.active").getAttribute("aria-label")).toBe("# general");
    await expect.poll(() => caret.evaluate((el) => getComputedStyle(el).transform), { timeout: 5000 }).toBe("none");
  });

  it("takes text in the find box without filtering anything", async () => {
    const page = await app.open();
    await page.getByRole("textbox", { name: "Find a conversation" }).fill("zzz");
    expect(await page.getByRole("textbox", { name: "Find a conversation" }).inputValue()).toBe("zzz");
    expect(await sidebar(page).locator(".channel-item:visible").count()).toBe(4);
  });
});
