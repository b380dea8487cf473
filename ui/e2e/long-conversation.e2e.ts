// A conversation of 10,000 messages, of which the list draws only the rows in
// and near the view: the behaviours of a short list must hold across the
// edges of that window.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { Message } from "../src/store/model";
import { settled, storedState, useApp } from "./harness";
import { wellFormed } from "../test/wellFormed";
import { composer, distanceFromEnd, message, MINUTE, NOW, openWith, row, scrollTop, select, workspace } from "./conversationFixtures";

const app = useApp();

const COUNT = 10_000;
const PARTY = "\u{1F389}";

/** COUNT messages 36 minutes apart up to just before NOW, 40 a day; some long enough to wrap. */
function longList(): Message[] {
  return Array.from({ length: COUNT }, (_, i) =>
    message(
      i % 2 ? "u_bob" : "u_ann",
      `note ${i}.${i % 5 === 0 ? " and more words".repeat(20) : ""}`,
      NOW - (COUNT - i) * 36 * MINUTE,
    ),
  );
}

/**
 * The long conversation, opened and left until the page is idle: the store
 * writes a loaded workspace back in the first idle moment after the first
 * frame, and the tests that time their own scrolls start after that write.
 */
async function openLong(): Promise<Page> {
  const page = await openWith(app, workspace({ "channel:c_main": longList(), "channel:c_side": longList().slice(0, 3) }), {
    now: NOW,
  });
  await settled(page);
  return page;
}

/** Indices of the drawn message rows, read from their texts, in document order. */
function drawnRows(page: Page): Promise<number[]> {
  return page
    .locator(".messages .message-text")
    .evaluateAll((texts) => texts.map((text) => Number(/^note (\d+)\./.exec(text.textContent ?? "")?.[1])));
}

/** The top and bottom of `selector`'s first match, against those of the visible list. */
function placeInList(page: Page, selector: string) {
  return page.evaluate((selector) => {
    const list = document.querySelector(".messages")!.getBoundingClientRect();
    const box = document.querySelector(selector)!.getBoundingClientRect();
    return { above: box.top < list.top - 1, below: box.bottom > list.bottom + 1, top: box.top };
  }, selector);
}

/** Scrolls the list halfway, as a person would once it is shown, and returns a row well inside the view, by its index. */
async function scrollToMiddle(page: Page): Promise<number> {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await page.locator(".messages").evaluate((list) => list.scrollTo(0, list.scrollHeight / 2));
  // Until the drawn window has followed the scroll: the newest row gone, and a row well inside the view.
  await page.waitForFunction(
    (newest) => {
      const list = document.querySelector(".messages")!.getBoundingClientRect();
      const rows = [...document.querySelectorAll(".message")];
      if (rows.some((row) => row.querySelector(".message-text")?.textContent?.startsWith(newest))) return false;
      return rows.some((row) => row.getBoundingClientRect().top > list.top + 120);
    },
    `note ${COUNT - 1}.`,
  );
  return page.evaluate(() => {
    const list = document.querySelector(".messages")!.getBoundingClientRect();
    const inside = [...document.querySelectorAll(".message")].find((row) => row.getBoundingClientRect().top > list.top + 120)!;
    return Number(/^note (\d+)\./.exec(inside.querySelector(".message-text")!.textContent!)![1]);
  });
}

describe("a conversation of 10,000 messages", () => {
  it("opens at its very end with the newest rows and their day labels drawn, and few rows in all", async () => {
    const page = await openLong();
    expect(await distanceFromEnd(page)).toBeLessThan(1);
    const rows = await drawnRows(page);
    expect(rows.at(-1)).toBe(COUNT - 1);
    expect(rows.length).toBeLessThan(100);
    // Consecutive, in order: no row of the window is missing or doubled.
    expect(rows).toEqual(rows.map((_, i) => rows[0] + i));
    // 36 minutes apart up to 8:24 today: the divider stands between the last
    // row of yesterday and the 15 rows of today.
    const items = (await page.locator(".messages").locator(".day-divider, .message-text").allTextContents()).map(
      (text) => text.split(".")[0],
    );
    const today = items.indexOf("Today");
    expect(items.slice(today - 1)).toEqual([
      `note ${COUNT - 16}`,
      "Today",
      ...Array.from({ length: 15 }, (_, i) => `note ${COUNT - 15 + i}`),
    ]);

    await select(page, "side");
    await page.locator(".messages").locator(".message").nth(2).waitFor();
    await select(page, "main");
    await row(page, `note ${COUNT - 1}.`).waitFor();
    expect(await distanceFromEnd(page)).toBeLessThan(1);
  });

  it("leaves a scroll made while a send takes it to the end where it was put", async () => {
    const page = await openLong();
    await composer(page).fill("sent as the list is scrolled");
    // Right after the send is drawn, while the list is still being taken to
    // its end. On a loaded machine the row may be drawn only after a timer
    // fires, so the scroll waits for it: a scroll before the send is drawn is
    // rightly overtaken by the send's own move to the end.
    await page.locator(".messages").evaluate(
      (list) =>
        new Promise((done) => {
          const input = document.querySelector(".composer input")!;
          input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
          const scrollOnceDrawn = () => {
            const rows = Array.from(list.querySelectorAll(".message"));
            if (!rows.some((row) => row.textContent?.includes("sent as the list is scrolled"))) {
              requestAnimationFrame(scrollOnceDrawn);
              return;
            }
            list.scrollTo(0, 300);
            requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(done)));
          };
          setTimeout(scrollOnceDrawn, 0);
        }),
    );
    expect(wellFormed(await storedState(page)).messages["channel:c_main"].at(-1)?.text).toBe("sent as the list is scrolled");
    // Near where it was put: rows above it, measured as they are drawn, move
    // it by their difference from the guess, which keeps what is in view in place.
    expect(await scrollTop(page)).toBeLessThan(600);
    expect(await page.locator(".conv-intro").count()).toBe(1);
  });

  it("keeps its place when an old message gets a reaction, and goes to the end on a send", async () => {
    const page = await openLong();
    const index = await scrollToMiddle(page);
    const old = row(page, `note ${index}.`);
    const [before, placed] = [await scrollTop(page), (await old.boundingBox())!.y];
    expect(await distanceFromEnd(page)).toBeGreaterThan(100_000);
    await old.hover();
    await old.getByRole("button", { name: "Add reaction" }).click();
    await page.getByRole("button", { name: PARTY }).click();
    await old.locator(".reaction", { hasText: PARTY }).waitFor();
    // Give the list a frame to measure the taller row.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    expect(await scrollTop(page)).toBe(before);
    expect((await old.boundingBox())!.y).toBe(placed);

    await composer(page).fill("newest of all");
    await composer(page).press("Enter");
    await row(page, "newest of all").waitFor();
    expect(await distanceFromEnd(page)).toBeLessThan(1);
  });

  it("moves the keyboard focus row by row past the edge of the drawn window and back", async () => {
    const page = await openLong();
    await page.locator(".messages").focus();
    const first = (await drawnRows(page))[0];
    const steps = COUNT - first + 20;
    // Up enters at the newest row, then goes on above the first row drawn at the start.
    for (let i = 0; i < steps; i++) await page.keyboard.press("ArrowUp");
    const focused = () => page.evaluate(() => document.activeElement?.querySelector(".message-text")?.textContent?.split(".")[0]);
    expect(await focused()).toBe(`note ${COUNT - steps}`);
    const place = await placeInList(page, ".message:focus");
    expect([place.above, place.below]).toEqual([false, false]);

    for (let i = 0; i < steps - 1; i++) await page.keyboard.press("ArrowDown");
    expect(await focused()).toBe(`note ${COUNT - 1}`);
    await page.keyboard.press("ArrowDown");
    expect(await focused()).toBe(`note ${COUNT - 1}`);
  });

  it("draws the picker of the last drawn row whole and on top, and keeps it while the list scrolls away", async () => {
    const page = await openLong();
    await scrollToMiddle(page);
    const last = (await drawnRows(page)).at(-1)!;
    const lastRow = row(page, `note ${last}.`);
    await lastRow.hover();
    await lastRow.getByRole("button", { name: "Add reaction" }).click();
    const picker = lastRow.locator(".emoji-picker");
    // The row below shows its own bar under the pointer; the picker stays over it.
    await row(page, `note ${last + 1}.`).hover();
    for (const button of [4, 19]) {
      const box = (await picker.locator(".emoji-btn").nth(button).boundingBox())!;
      const hit = await page.evaluate(
        ([x, y]) => document.elementFromPoint(x, y)?.closest(".emoji-picker") !== null,
        [box.x + box.width / 2, box.y + box.height / 2],
      );
      expect(hit, `emoji ${button + 1}`).toBe(true);
    }

    // Far away the row stays drawn with its picker open; back again, it is unchanged.
    const kept = await scrollTop(page);
    await page.locator(".messages").evaluate((list) => list.scrollTo(0, 0));
    await page.locator(".conv-intro").waitFor();
    expect(await picker.count()).toBe(1);
    await page.locator(".messages").evaluate((list, top) => list.scrollTo(0, top), kept);
    await picker.getByRole("button", { name: PARTY }).click();
    await lastRow.locator(".reaction", { hasText: PARTY }).waitFor();
    expect(await page.locator(".emoji-picker").count()).toBe(0);
  });
});
