// One walk through the app with the keyboard alone: the workspace menu, a
// new channel, a message sent, reacted to and edited, and a switch of user
// in the people manager. Screenshots of each step go to the system's
// temporary folder for a person to look at.
import { mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { storedState, useApp } from "./harness";
import { wellFormed } from "../test/wellFormed";

const app = useApp();
const SHOTS = join(tmpdir(), "murmurel-keyboard-walk");
mkdirSync(SHOTS, { recursive: true });

/** What names the focused element: its label, else its text. */
const focused = (page: Page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return "";
    return (element.getAttribute("aria-label") ?? element.textContent ?? "").trim();
  });

/** Presses `key` (Tab by default) until the focused element is named `name`; fails after `limit` presses. */
async function pressUntil(page: Page, name: string, key = "Tab", limit = 80) {
  for (let presses = 0; presses < limit; presses++) {
    await page.keyboard.press(key);
    if ((await focused(page)) === name) return;
  }
  throw new Error(`${limit} presses of ${key} never reached ${name}; last on ${await focused(page)}`);
}

let step = 0;
const shot = (page: Page, name: string) => page.screenshot({ path: join(SHOTS, `${++step}-${name}.png`) });

describe("keyboard only", () => {
  it("opens the menu, creates a channel, sends, reacts, edits and switches user without the mouse", async () => {
    const page = await app.open();
    await page.locator(".messages").waitFor();

    // The workspace menu: opened from its title (the workspace name), the arrows cycle inside it.
    await pressUntil(page, "Fernwick HQ");
    await page.keyboard.press("Enter");
    expect(await focused(page)).toBe("Workspace settings & logo");
    for (let i = 0; i < 7; i++) await page.keyboard.press("ArrowDown");
    expect(await focused(page)).toBe("Workspace settings & logo");
    await page.keyboard.press("Escape");
    expect(await page.getByRole("menu").count()).toBe(1);
    await shot(page, "menu");
    await page.keyboard.press("Enter");
    await page.getByRole("dialog", { name: "Workspace settings" }).waitFor();
    await page.keyboard.press("Escape");
    expect(await page.getByRole("dialog").count()).toBe(0);

    // A new channel, from the Channels section's add button.
    await pressUntil(page, "Create channel");
    await page.keyboard.press("Enter");
    await page.keyboard.type("keyboard-walk");
    await shot(page, "create-channel");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".conv-title").first().textContent()).toBe("keyboard-walk");

    // A message, sent from the composer.
    await pressUntil(page, "Message #keyboard-walk");
    await page.keyboard.type("Typed without a mouse");
    await page.keyboard.press("Enter");
    expect(await focused(page)).toBe("Message #keyboard-walk");
    await page.getByText("Typed without a mouse").waitFor();

    // A reaction: into the list, up to the row, Tab to its bar and the picker.
    await pressUntil(page, "Messages", "Shift+Tab");
    await page.keyboard.press("ArrowUp");
    await pressUntil(page, "Add reaction");
    await page.keyboard.press("Enter");
    await shot(page, "picker");
    await pressUntil(page, "🎉");
    await page.keyboard.press("Enter");
    await page.getByRole("button", { name: "🎉 1" }).waitFor();
    await shot(page, "reacted");

    // An edit of the same message.
    await pressUntil(page, "Edit message");
    await page.keyboard.press("Enter");
    await page.keyboard.press("End");
    await page.keyboard.type(", then edited");
    await shot(page, "editor");
    await page.keyboard.press("Enter");
    await page.getByText("Typed without a mouse, then edited").waitFor();

    // The people manager from the menu, and a switch of user.
    await pressUntil(page, "Fernwick HQ");
    await page.keyboard.press("Enter");
    await pressUntil(page, "Switch user", "ArrowDown");
    await page.keyboard.press("Enter");
    const manager = page.getByRole("dialog", { name: "Manage users" });
    await manager.waitFor();
    await pressUntil(page, "Switch to");
    await shot(page, "people");
    await page.keyboard.press("Enter");

    const state = wellFormed(await storedState(page));
    expect(state.currentUserId).toBe("u_odile");
    const channel = state.channels.find((c) => c.name === "keyboard-walk");
    expect(channel).toBeDefined();
    expect(state.messages[`channel:${channel!.id}`]).toMatchObject([
      { authorId: "u_tamsin", text: "Typed without a mouse, then edited", reactions: { "🎉": ["u_tamsin"] } },
    ]);
    await shot(page, "switched");
  });
});
