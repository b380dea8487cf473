import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { storedState, useApp } from "./harness";
import { wellFormed } from "../test/wellFormed";
import { composer, message, openWith, row, select, workspace } from "./conversationFixtures";

const app = useApp();

const FIRE = "\u{1F525}";
const PARTY = "\u{1F389}";
const HEART = "\u2764\uFE0F";

async function startEditing(page: Page, text: string) {
  const shown = row(page, text);
  await shown.hover();
  await shown.getByRole("button", { name: "Edit message" }).click();
  return page.getByRole("textbox", { name: "Edit message" });
}

async function openPicker(page: Page, text: string) {
  const shown = row(page, text);
  await shown.hover();
  await shown.getByRole("button", { name: "Add reaction" }).click();
  return shown.locator(".emoji-picker");
}

async function storedMessage(page: Page, index = 0) {
  return wellFormed(await storedState(page)).messages["channel:c_main"][index];
}

describe("editing a message", () => {
  it("saves an untouched text with Enter and marks it edited, though Save stays disabled", async () => {
    const page = await openWith(app, workspace({ "channel:c_main": [message("u_ann", "as it was")] }));
    const area = await startEditing(page, "as it was");
    expect(await page.evaluate(() => document.activeElement?.className)).toBe("msg-edit-area");
    expect(await page.getByRole("button", { name: "Save" }).isDisabled()).toBe(true);
    await area.press("Enter");
    expect(await area.count()).toBe(0);
    expect(await row(page, "as it was").locator(".message-text").textContent()).toBe("as it was (edited)");
    const saved = await storedMessage(page);
    expect(saved.text).toBe("as it was");
    expect(typeof saved.editedTs).toBe("number");
  });

  it.each([
    ["the text untouched", null, true],
    ["blanks alone", "   ", true],
    ["a changed text", "as it is now", false],
    ["only blanks added around it", " as it was ", false],
  ])("disables Save with %s", async (_case, text, disabled) => {
    const page = await openWith(app, workspace({ "channel:c_main": [message("u_ann", "as it was")] }));
    const area = await startEditing(page, "as it was");
    if (text !== null) await area.fill(text);
    expect(await page.getByRole("button", { name: "Save" }).isDisabled()).toBe(disabled);
  });

  it("keeps the editor open and the text unchanged when Enter is pressed on blanks", async () => {
    const page = await openWith(app, workspace({ "channel:c_main": [message("u_ann", "keep")] }));
    const area = await startEditing(page, "keep");
    await area.fill("  \n ");
    await area.press("Enter");
    expect(await area.inputValue()).toBe("  \n ");
    expect(await storedMessage(page)).not.toHaveProperty("editedTs");
  });

  it("stores the trimmed text with Save and shows (edited)", async () => {
    const page = await openWith(app, workspace({ "channel:c_main": [message("u_ann", "before")] }));
    const area = await startEditing(page, "before");
    await area.fill("   after   ");
    await page.getByRole("button", { name: "Save" }).click();
    expect(await row(page, "after").locator(".message-text").textContent()).toBe("after (edited)");
    expect(await row(page, "after").locator(".msg-edited").textContent()).toBe(" (edited)");
    expect((await storedMessage(page)).text).toBe("after");
  });

  it("breaks the line with Shift+Enter and shows the saved line break", async () => {
    const page = await openWith(app, workspace({ "channel:c_main": [message("u_ann", "first line")] }));
    const area = await startEditing(page, "first line");
    await area.press("End");
    await area.press("Shift+Enter");
    await area.pressSequentially("second line");
    await area.press("Enter");
    expect((await storedMessage(page)).text).toBe("first line\nsecond line");
    const shown = await row(page, "second line")
      .locator(".message-text")
      .evaluate((element) => (element as HTMLElement).innerText);
    expect(shown).toBe("first line\nsecond line (edited)");
  });

  it("cancels with Escape or Cancel and keeps the old text", async () => {
    const page = await openWith(app, workspace({ "channel:c_main": [message("u_ann", "stays")] }));
    for (const cancel of ["Escape", "Cancel"]) {
      const area = await startEditing(page, "stays");
      await area.fill("changed");
      if (cancel === "Escape") await area.press("Escape");
      else await page.getByRole("button", { name: "Cancel" }).click();
      expect(await area.count()).toBe(0);
      expect(await row(page, "stays").locator(".message-text").textContent()).toBe("stays");
    }
    expect(await storedMessage(page)).not.toHaveProperty("editedTs");
  });

  it("drops the edit when another conversation is selected", async () => {
    const page = await openWith(app, workspace({ "channel:c_main": [message("u_ann", "original words")] }));
    const area = await startEditing(page, "original words");
    await area.fill("half-finished edit");
    await select(page, "side");
    await select(page, "main");
    await row(page, "original words").waitFor();
    expect(await page.getByRole("textbox", { name: "Edit message" }).count()).toBe(0);
    expect(await storedMessage(page)).not.toHaveProperty("editedTs");
  });

  it("hides the action bar of the message being edited", async () => {
    const page = await openWith(app, workspace({ "channel:c_main": [message("u_ann", "mine")] }));
    const area = await startEditing(page, "mine");
    const editedRow = page.locator(".message", { has: area });
    await editedRow.hover();
    expect(await editedRow.locator(".msg-actions").count()).toBe(0);
  });
});

describe("reactions", () => {
  it("takes a reaction back when the same emoji is picked twice", async () => {
    const page = await openWith(app, workspace({ "channel:c_main": [message("u_bob", "react to me")] }));
    await (await openPicker(page, "react to me")).getByRole("button", { name: HEART }).click();
    const chip = row(page, "react to me").locator(".reaction");
    expect(await chip.textContent()).toBe(`${HEART} 1`);
    expect(await chip.getAttribute("class")).toBe("reaction reacted");
    expect(await chip.getAttribute("title")).toBe("Ann Lee");
    expect((await storedMessage(page)).reactions).toEqual({ [HEART]: ["u_ann"] });

    await (await openPicker(page, "react to me")).getByRole("button", { name: HEART }).click();
    expect(await row(page, "react to me").locator(".reactions").count()).toBe(0);
    expect((await storedMessage(page)).reactions).toEqual({});
  });

  it("counts every id, names unknown ones as themselves, and marks only the current user's chips", async () => {
    const reactions = { [FIRE]: ["u_bob", "u_gone"], [PARTY]: ["u_cy", "u_ann"] };
    const page = await openWith(app, workspace({ "channel:c_main": [message("u_bob", "busy", undefined, { reactions })] }));
    const chips = row(page, "busy").locator(".reaction");
    const seen = await chips.evaluateAll((elements) =>
      elements.map((element) => [element.textContent, element.getAttribute("title"), element.classList.contains("reacted")]),
    );
    expect(seen).toEqual([
      [`${FIRE} 2`, "Bob Roy, u_gone", false],
      [`${PARTY} 2`, "Cy Dunn, Ann Lee", true],
    ]);
  });

  it("moves a chip to the end when its only reaction is taken back and given again", async () => {
    const reactions = { [FIRE]: ["u_ann"], [PARTY]: ["u_bob"] };
    const page = await openWith(app, workspace({ "channel:c_main": [message("u_bob", "order", undefined, { reactions })] }));
    const chips = row(page, "order").locator(".reaction");
    await chips.filter({ hasText: FIRE }).click();
    expect(await chips.allTextContents()).toEqual([`${PARTY} 1`]);
    await (await openPicker(page, "order")).getByRole("button", { name: FIRE }).click();
    expect(await chips.allTextContents()).toEqual([`${PARTY} 1`, `${FIRE} 1`]);
    expect(Object.keys((await storedMessage(page)).reactions!)).toEqual([PARTY, FIRE]);
  });

  it("keeps the picker open when the pointer leaves and closes it on a click in the composer", async () => {
    const list = [message("u_bob", "first"), message("u_bob", "second")];
    const page = await openWith(app, workspace({ "channel:c_main": list }));
    const picker = await openPicker(page, "first");
    await page.locator(".conv-intro").hover();
    await page.keyboard.press("Escape");
    expect(await picker.isVisible()).toBe(true);
    await row(page, "second").hover();
    // The bar of the picker's message and the bar of the row under the pointer.
    expect(await page.locator(".msg-actions").count()).toBe(2);
    expect(await picker.isVisible()).toBe(true);

    await composer(page).click();
    expect(await page.locator(".emoji-picker").count()).toBe(0);
    expect((await storedMessage(page)).reactions).toBeUndefined();
  });

  it("lays out the 20 emoji in rows of five", async () => {
    const page = await openWith(app, workspace({ "channel:c_main": [message("u_bob", "top")] }));
    const buttons = (await openPicker(page, "top")).locator(".emoji-btn");
    expect(await buttons.allTextContents()).toHaveLength(20);
    const tops = await buttons.evaluateAll((elements) => elements.map((e) => Math.round(e.getBoundingClientRect().top)));
    expect(tops.map((top) => tops.indexOf(top))).toEqual([0, 0, 0, 0, 0, 5, 5, 5, 5, 5, 10, 10, 10, 10, 10, 15, 15, 15, 15, 15]);
  });

  it.each([
    ["a short list", 3, 0],
    // Far from the end, where rows are laid out in blocks, at the last row of one block.
    ["a long list", 300, 49],
  ])("draws the picker whole and above the rows below it in %s", async (_case, count, index) => {
    const list = Array.from({ length: count }, (_, i) => message("u_bob", `row ${i}.`));
    const page = await openWith(app, workspace({ "channel:c_main": list }));
    await row(page, `row ${index}.`).scrollIntoViewIfNeeded();
    const buttons = (await openPicker(page, `row ${index}.`)).locator(".emoji-btn");
    // The row below shows its own bar under the pointer; the picker stays on top of it.
    await row(page, `row ${index + 1}.`).hover();
    for (const button of [4, 19]) {
      const box = (await buttons.nth(button).boundingBox())!;
      const hit = await page.evaluate(
        ([x, y]) => document.elementFromPoint(x, y)?.closest(".emoji-picker") !== null,
        [box.x + box.width / 2, box.y + box.height / 2],
      );
      expect(hit, `emoji ${button + 1}`).toBe(true);
    }
  });
});
