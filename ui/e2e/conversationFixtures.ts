// Small workspaces and helpers shared by the conversation and message browser tests.
import type { Locator, Page } from "playwright-core";
import type { Message, User, WorkspaceState } from "../src/store/model";
import type { DraftState } from "../test/wellFormed";
import { storedStateScript, type AppHandle } from "./harness";

/** 10 March 2026, 09:00 local time: the fixed "now" of tests that read day labels. */
export const NOW = new Date(2026, 2, 10, 9, 0).getTime();
export const MINUTE = 60_000;

export function person(id: string, displayName: string, status: User["status"] = "active"): User {
  return { id, name: id.slice(2), displayName, title: "", avatarColor: "#36c5f0", avatar: null, status };
}

export const ANN = person("u_ann", "Ann Lee");
export const BOB = person("u_bob", "Bob Roy", "away");
export const CY = person("u_cy", "Cy Dunn");

let counter = 0;
export function message(authorId: string, text: string, ts = NOW - 60 * MINUTE, extra: Partial<Message> = {}): Message {
  counter += 1;
  return { id: `m_fixture_${counter}`, authorId, text, ts, ...extra };
}

/** Ann (current), Bob and Cy; channels "main" (all three) and "side" (Ann); messages as given. */
export function workspace(messages: DraftState["messages"] = {}, extra: Partial<DraftState> = {}): DraftState {
  return {
    workspace: { name: "Test Co", logo: null },
    users: [ANN, BOB, CY],
    channels: [
      { id: "c_main", name: "main", topic: "Main things", isPrivate: false, memberIds: ["u_ann", "u_bob", "u_cy"] },
      { id: "c_side", name: "side", topic: "", isPrivate: false, memberIds: ["u_ann"] },
    ],
    dmGroups: [],
    currentUserId: "u_ann",
    messages,
    ...extra,
  };
}

/** Opens the app on a stored workspace; with `now`, the page clock stands still at that moment. */
export async function openWith(app: AppHandle, state: WorkspaceState, options: { now?: number } = {}): Promise<Page> {
  const page = await app.open({ init: storedStateScript(state) });
  if (options.now !== undefined) {
    await page.clock.setFixedTime(options.now);
    await page.reload();
  }
  await page.locator(".message-view").waitFor();
  return page;
}

export function row(page: Page, text: string): Locator {
  return page.locator(".message", { has: page.locator(".message-text", { hasText: text }) });
}

export function composer(page: Page): Locator {
  return page.locator(".composer input");
}

/** Selects a channel or person in the sidebar by its shown name. */
export async function select(page: Page, name: string): Promise<void> {
  const exact = new RegExp(`^${name.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`);
  await page.locator(".sidebar .channel-name, .sidebar .dm-name").filter({ hasText: exact }).first().click();
}

export async function scrollTop(page: Page): Promise<number> {
  return page.locator(".messages").evaluate((element) => element.scrollTop);
}

/** How far the message list is from its very end, in pixels. */
export async function distanceFromEnd(page: Page): Promise<number> {
  return page.locator(".messages").evaluate((element) => element.scrollHeight - element.clientHeight - element.scrollTop);
}
