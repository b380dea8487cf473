// The workspace store in a real browser: the one local-storage entry across
// restarts, refused writes, unusable entries and malformed records.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { WorkspaceState } from "../src/store/model";
import { MALFORMED_STATE_TEXT } from "../test/malformedFixture";
import { fillOriginStorage, storedState, storedStateScript, storedText, storedTextScript, useApp } from "./harness";
import { wellFormed } from "../test/wellFormed";

const app = useApp();
const composer = (page: Page) => page.locator(".composer input");
const messageText = (page: Page, text: string) => page.locator(".message-text", { hasText: text });

async function send(page: Page, text: string) {
  await composer(page).fill(text);
  await composer(page).press("Enter");
  await messageText(page, text).waitFor();
}

/** Collects uncaught page errors, so that a view that throws fails the test. */
function pageErrors(page: Page): Error[] {
  const errors: Error[] = [];
  page.on("pageerror", (error) => errors.push(error));
  return errors;
}

describe("the stored workspace", () => {
  it("keeps every change across a restart", async () => {
    const page = await app.open();
    await send(page, "Written before the restart");
    await page.reload();
    await messageText(page, "Written before the restart").waitFor();
    const general = wellFormed(await storedState(page)).messages["channel:c_general"];
    expect(general.at(-1)).toMatchObject({ authorId: "u_tamsin", text: "Written before the restart" });
  });

  it("goes on in memory when a write is refused and restarts from the last good write", async () => {
    const page = await app.open();
    await send(page, "Saved");
    const lastGood = await storedText(page);
    // Fill the origin's storage so that the next write of the workspace does not fit.
    await fillOriginStorage(page);
    await send(page, "Only in memory");
    expect(await storedText(page)).toBe(lastGood);

    await page.reload();
    await messageText(page, "Saved").waitFor();
    expect(await messageText(page, "Only in memory").count()).toBe(0);
  });

  it.each([
    ["the JSON text null", "null"],
    ["truncated JSON", '{"workspace":{"name":"Cut'],
    [
      "a state without dmGroups",
      JSON.stringify({ workspace: { name: "No groups", logo: null }, users: [], channels: [], currentUserId: "", messages: {} }),
    ],
  ])("replaces %s with the seed at start", async (_label, text) => {
    const page = await app.open({ init: storedTextScript(text) });
    await page.getByText("Fernwick HQ").first().waitFor();
    const state = await storedState(page);
    expect(state.workspace.name).toBe("Fernwick HQ");
    expect(state.users).toHaveLength(6);
  });

  it("loads an entry unrepaired and leaves earlier keys alone", async () => {
    const state = {
      workspace: { name: "As stored", logo: null },
      users: [{ id: "u_a", name: "a", displayName: "Ada", title: "", avatarColor: "#2eb67d", status: "active" }],
      channels: [{ id: "c_x", name: "x", topic: "", isPrivate: false, memberIds: ["u_a"] }],
      dmGroups: [],
      currentUserId: "u_missing",
      messages: {},
    };
    const init = `${storedStateScript(state)} localStorage.setItem("murmurel.state.v3", "old");`;
    const page = await app.open({ init });
    await page.getByText("As stored").first().waitFor();
    expect(await storedState(page)).toEqual(state);
    expect(await page.evaluate(() => localStorage.getItem("murmurel.state.v3"))).toBe("old");
  });
});

describe("a workspace with malformed records", () => {
  it("shows, takes messages and keeps the rest of the records", async () => {
    const page = await app.open({ init: storedTextScript(MALFORMED_STATE_TEXT) });
    const errors = pageErrors(page);
    await page.getByText("Odd").first().waitFor();
    await send(page, "Still works");
    const state = await storedState(page);
    const original = JSON.parse(MALFORMED_STATE_TEXT) as WorkspaceState & { extension: unknown };
    expect(Object.keys(state.messages)).toEqual([...Object.keys(original.messages), "channel:c_nomembers"]);
    expect(state.users).toEqual(original.users);
    expect(state.channels).toEqual(original.channels);
    expect((state as typeof original).extension).toEqual({ kept: true });
    // The hostile logo is kept as data and never loaded as an image.
    expect(state.workspace.logo).toBe("javascript:alert(1)");
    expect(await page.locator('img[src^="javascript:"], img[src^="http:"]').count()).toBe(0);
    expect(errors).toEqual([]);
  });
});
