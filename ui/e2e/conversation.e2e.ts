import { describe, expect, it } from "vitest";
import type { Message } from "../src/store/model";
import { storedState, useApp } from "./harness";
import { wellFormed } from "../test/wellFormed";
import {
  composer,
  distanceFromEnd,
  MINUTE,
  message,
  NOW,
  openWith,
  person,
  row,
  scrollTop,
  select,
  workspace,
} from "./conversationFixtures";

const app = useApp();

describe("composer", () => {
  it("sends the trimmed text with Enter and empties the field", async () => {
    const page = await openWith(app, workspace());
    await composer(page).fill("   hello there \t ");
    await composer(page).press("Enter");
    await row(page, "hello there").waitFor();
    expect(await composer(page).inputValue()).toBe("");
    const [sent] = wellFormed(await storedState(page)).messages["channel:c_main"];
    expect(sent).toMatchObject({ authorId: "u_ann", text: "hello there" });
  });

  it("sends with the Send button as well", async () => {
    const page = await openWith(app, workspace());
    await composer(page).fill("via button");
    await page.getByRole("button", { name: "Send", exact: true }).click();
    await row(page, "via button").waitFor();
    expect(wellFormed(await storedState(page)).messages["channel:c_main"].map((m) => m.text)).toEqual(["via button"]);
  });

  it.each([
    ["an empty field", ""],
    ["blanks alone", "  \t  "],
  ])("with %s keeps both send buttons disabled and Enter sends nothing", async (_case, text) => {
    const page = await openWith(app, workspace());
    await composer(page).fill(text);
    for (const name of ["Send", "Send options"]) {
      expect(await page.getByRole("button", { name, exact: true }).isDisabled()).toBe(true);
    }
    await composer(page).press("Enter");
    expect(await page.locator(".message").count()).toBe(0);
    expect(wellFormed(await storedState(page)).messages).toEqual({});
    await composer(page).fill(`${text}x`);
    for (const name of ["Send", "Send options"]) {
      expect(await page.getByRole("button", { name, exact: true }).isEnabled()).toBe(true);
    }
  });

  it("keeps its text across a change of conversation and loses it after a placeholder view", async () => {
    const page = await openWith(app, workspace());
    await composer(page).fill("draft for later");
    await select(page, "side");
    await page.getByPlaceholder("Message #side").waitFor();
    expect(await composer(page).inputValue()).toBe("draft for later");
    await composer(page).press("Enter");
    expect(wellFormed(await storedState(page)).messages["channel:c_side"].map((m) => m.text)).toEqual(["draft for later"]);

    await composer(page).fill("lost");
    await page.getByRole("button", { name: "Activity" }).click();
    await page.getByRole("button", { name: "Home" }).click();
    expect(await composer(page).inputValue()).toBe("");
  });
});

describe("message rows", () => {
  it("shows every message of one author with its own avatar, name and time", async () => {
    const texts = ["one", "two", "three"];
    const list = texts.map((text, i) => message("u_bob", text, NOW - (10 - i) * MINUTE));
    const page = await openWith(app, workspace({ "channel:c_main": list }), { now: NOW });
    for (const text of texts) {
      const shown = row(page, text);
      expect(await shown.locator(".avatar").getAttribute("title")).toBe("Bob Roy");
      expect(await shown.locator(".message-author").textContent()).toBe("Bob Roy");
      expect(await shown.locator(".message-time").textContent()).toMatch(/^8:5\d\sAM$/);
    }
    expect(await page.locator(".message").count()).toBe(3);
  });

  it("splits messages five minutes apart around midnight under Yesterday and Today", async () => {
    const midnight = new Date(2026, 2, 10).getTime();
    const list = [message("u_bob", "late", midnight - 3 * MINUTE), message("u_bob", "early", midnight + 2 * MINUTE)];
    const page = await openWith(app, workspace({ "channel:c_main": list }), { now: NOW });
    const items = page.locator(".messages").locator(".day-divider, .message-text");
    expect(await items.allTextContents()).toEqual(["Yesterday", "late", "Today", "early"]);
  });

  it("shows the intro alone in a conversation without messages", async () => {
    const page = await openWith(app, workspace());
    expect(await page.locator(".conv-intro h2").textContent()).toBe("# main");
    expect(await page.locator(".day-divider, .message").count()).toBe(0);
  });

  it("shows a deleted author as a grey ? square and Deleted user, text and time as usual", async () => {
    const page = await openWith(app, workspace({ "channel:c_main": [message("u_gone", "orphaned words")] }), {
      now: NOW,
    });
    const shown = row(page, "orphaned words");
    const ghost = shown.locator(".avatar.ghost");
    expect(await ghost.getAttribute("data-initials")).toBe("?");
    const look = await ghost.evaluate((element) => {
      const style = getComputedStyle(element);
      return [style.width, style.height, style.backgroundColor, style.color, style.fontSize];
    });
    expect(look).toEqual(["36px", "36px", "rgb(182, 182, 182)", "rgb(255, 255, 255)", "16px"]);
    expect(await shown.locator(".message-author").textContent()).toBe("Deleted user");
    expect(await shown.locator(".message-time").textContent()).toMatch(/^8:00\sAM$/);
  });

  it("keeps line breaks and runs of spaces, and breaks a word longer than the pane", async () => {
    const long = "x".repeat(400);
    const page = await openWith(app, workspace({ "channel:c_main": [message("u_ann", `a  b\nc`), message("u_ann", long)] }));
    const text = await row(page, "a  b")
      .locator(".message-text")
      .evaluate((element) => (element as HTMLElement).innerText);
    expect(text).toBe("a  b\nc");
    const widths = await page.locator(".messages").evaluate((element) => [element.scrollWidth, element.clientWidth]);
    expect(widths[0]).toBe(widths[1]);
    expect(
      await row(page, long)
        .boundingBox()
        .then((box) => box!.height),
    ).toBeGreaterThan(60);
  });
});

describe("header and texts", () => {
  it("reads unknown everywhere in a workspace without channels, and files a message under channel:", async () => {
    const page = await openWith(app, workspace({}, { channels: [] }));
    expect(await page.locator(".conv-title").textContent()).toBe("unknown");
    expect(await page.locator(".conv-topic").textContent()).toBe("Add a topic");
    expect(await page.locator(".conv-intro h2").textContent()).toBe("# unknown");
    expect(await page.locator(".conv-intro p").textContent()).toBe("This is the very beginning of the # channel.");
    expect(await composer(page).getAttribute("placeholder")).toBe("Message #");
    expect(await composer(page).getAttribute("aria-label")).toBe("Message #");
    await composer(page).fill("into the void");
    await composer(page).press("Enter");
    await row(page, "into the void").waitFor();
    expect(wellFormed(await storedState(page)).messages["channel:"].map((m) => m.text)).toEqual(["into the void"]);
  });

  it("shows a two-person conversation seen by a third user as a group of both", async () => {
    const page = await openWith(app, workspace());
    await select(page, "Bob Roy");
    await page.getByRole("button", { name: "Ann Lee \u2014 switch user" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.locator(".user-row", { hasText: "Cy Dunn" }).getByRole("button", { name: "Switch to" }).click();
    await dialog.getByRole("button", { name: "Close" }).click();
    expect(await page.locator(".conv-title").textContent()).toBe("Ann Lee, Bob Roy");
    expect(await page.locator(".conv-topic").textContent()).toBe("2 people");
    expect(await composer(page).getAttribute("placeholder")).toBe("Message 2 people");
    expect(await page.locator(".conv-prefix .dm-badge").getAttribute("data-initials")).toBe("2");
  });

  it("shows the handle and status of the one other person", async () => {
    const page = await openWith(app, workspace());
    await select(page, "Bob Roy");
    expect(await page.locator(".conv-topic").textContent()).toBe("@bob \u00B7 Away");
    expect(await page.locator(".conv-topic").getAttribute("title")).toBe("@bob \u00B7 Away");
    expect(await page.locator(".intro-avatars .avatar").count()).toBe(1);
  });

  it.each([
    ["five found members", ["u_ann", "u_bob", "u_cy", "u_dee", "u_eve"], "5"],
    ["no member naming a user", ["u_gone", "u_lost"], null],
  ])("shows the member chip for a channel with %s", async (_case, memberIds, count) => {
    const state = workspace();
    state.users.push(person("u_dee", "Dee Fox"), person("u_eve", "Eve Gray"));
    state.channels[0].memberIds = memberIds;
    const page = await openWith(app, state);
    const chip = page.locator(".conv-head .facepile");
    if (count === null) {
      expect(await chip.count()).toBe(0);
    } else {
      expect(await chip.locator(".avatar").count()).toBe(3);
      expect(await chip.locator(".facepile-count").textContent()).toBe(count);
      expect(await chip.getAttribute("title")).toBe(`${count} members`);
    }
  });

  it("cuts a long title at 40% of the row and gives the topic the rest, both with an ellipsis", async () => {
    const state = workspace();
    state.channels[0].name = "a-very-long-channel-name-".repeat(6);
    state.channels[0].topic = "A topic that goes on and on ".repeat(10);
    const page = await openWith(app, state);
    const sizes = await page.evaluate(() => {
      const box = (selector: string) => document.querySelector(selector)!.getBoundingClientRect();
      const cut = (selector: string) => {
        const element = document.querySelector(selector)!;
        return element.scrollWidth > element.clientWidth && getComputedStyle(element).textOverflow === "ellipsis";
      };
      return {
        row: box(".conv-title-row").width,
        title: box(".conv-title").width,
        topicRight: box(".conv-topic").right,
        rowRight: box(".conv-title-row").right,
        titleCut: cut(".conv-title"),
        topicCut: cut(".conv-topic"),
      };
    });
    expect(sizes.title).toBeCloseTo(sizes.row * 0.4, 0);
    expect(sizes.topicRight).toBeCloseTo(sizes.rowRight, 0);
    expect([sizes.titleCut, sizes.topicCut]).toEqual([true, true]);
  });

  it("shows the topic Add a topic for a channel without one, as inert text", async () => {
    const page = await openWith(app, workspace());
    await select(page, "side");
    const topic = page.locator(".conv-topic");
    expect(await topic.textContent()).toBe("Add a topic");
    await topic.click();
    expect(await page.getByRole("dialog").count()).toBe(0);
    expect(await topic.textContent()).toBe("Add a topic");
  });
});

function manyMessages(count: number): Message[] {
  return Array.from({ length: count }, (_, i) => message(i % 2 ? "u_bob" : "u_cy", `filler ${i}.`, NOW - (count - i) * MINUTE));
}

describe("scrolling", () => {
  it("starts at the end, and goes to the end on another conversation and on a send", async () => {
    const state = workspace({ "channel:c_main": manyMessages(200), "channel:c_side": manyMessages(150) });
    const page = await openWith(app, state);
    expect(await distanceFromEnd(page)).toBeLessThan(1);

    await page.locator(".messages").evaluate((element) => element.scrollTo(0, 0));
    await select(page, "side");
    await page.getByPlaceholder("Message #side").waitFor();
    expect(await distanceFromEnd(page)).toBeLessThan(1);

    await page.locator(".messages").evaluate((element) => element.scrollTo(0, 100));
    await composer(page).fill("newest");
    await composer(page).press("Enter");
    await row(page, "newest").waitFor();
    expect(await distanceFromEnd(page)).toBeLessThan(1);
  });

  it("leaves the list where it is when an old message gets a reaction", async () => {
    const page = await openWith(app, workspace({ "channel:c_main": manyMessages(200) }));
    const old = row(page, "filler 3.");
    await old.scrollIntoViewIfNeeded();
    const before = await scrollTop(page);
    expect(await distanceFromEnd(page)).toBeGreaterThan(500);
    await old.hover();
    await old.getByRole("button", { name: "Add reaction" }).click();
    await page.getByRole("button", { name: "\u{1F389}" }).click();
    await old.locator(".reaction").waitFor();
    expect(await scrollTop(page)).toBe(before);
  });
});
