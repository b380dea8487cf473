// Shared set-up of the browser tests: one Chromium per test file, a fresh
// context (and so fresh local storage) per test.
import { chromium, type Browser, type BrowserContext, type Locator, type Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, inject } from "vitest";
import type { WorkspaceState } from "../src/store/model";
import { wellFormed, type DraftState } from "../test/wellFormed";

export const CHROMIUM = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";

const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
}

export interface AppHandle {
  browser: () => Browser;
  /** Opens the app in a new context; `init` runs before any page script (e.g. to seed storage). */
  open(options?: { init?: string; viewport?: { width: number; height: number }; locale?: string }): Promise<Page>;
}

/** Registers hooks that give each test file a browser and close what the tests opened. */
export function useApp(): AppHandle {
  let browser: Browser;
  const contexts: BrowserContext[] = [];
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterEach(async () => {
    await Promise.all(contexts.splice(0).map((c) => c.close()));
  });
  afterAll(async () => {
    await browser?.close();
  });
  return {
    browser: () => browser,
    async open(options = {}) {
      const context = await browser.newContext({
        viewport: options.viewport ?? { width: 1280, height: 800 },
        locale: options.locale ?? "en-US",
        acceptDownloads: true,
      });
      contexts.push(context);
      if (options.init) await context.addInitScript(options.init);
      const page = await context.newPage();
      await page.goto(inject("baseUrl"));
      return page;
    },
  };
}

/** The app's one local-storage entry, spelt out so that a changed key fails these tests. */
export const STATE_KEY = "murmurel.state.v4";

/** An init script that stores `text` under the workspace key before the app starts. */
export function storedTextScript(text: string): string {
  return `localStorage.setItem(${JSON.stringify(STATE_KEY)}, ${JSON.stringify(text)});`;
}

/** An init script that stores `state` under the workspace key before the app starts. */
export function storedStateScript(state: unknown): string {
  return storedTextScript(JSON.stringify(state));
}

/** The workspace entry as last written, or null. */
export function storedText(page: Page): Promise<string | null> {
  return page.evaluate((key) => localStorage.getItem(key), STATE_KEY);
}

/** The workspace as last written to local storage; `wellFormed` gives its records' shapes when the test made them. */
export async function storedState(page: Page): Promise<WorkspaceState> {
  const text = await storedText(page);
  if (text === null) throw new Error(`nothing is stored under ${STATE_KEY}`);
  return JSON.parse(text);
}

/** The seed workspace exactly as the app writes it on a first start, read in a context of its own. */
export async function firstStartState(app: AppHandle): Promise<DraftState> {
  const page = await app.open();
  const state = await storedState(page);
  await page.context().close();
  return wellFormed(state) as DraftState;
}

/** Fills the rest of the origin's local storage with filler entries, so that the next larger write is refused. */
export async function fillOriginStorage(page: Page): Promise<void> {
  await page.evaluate(() => {
    let size = 8 * 1024 * 1024;
    for (let part = 0; size >= 16;) {
      try {
        localStorage.setItem(`filler-${part}`, "x".repeat(size));
        part += 1;
      } catch {
        size = Math.floor(size / 2);
      }
    }
  });
}

/** Opens the people manager from the rail's avatar. */
export async function openPeopleManager(page: Page): Promise<Locator> {
  await page.locator(".rail-avatar").click();
  return page.getByRole("dialog", { name: "Manage users" });
}

/** Opens the workspace settings from the sidebar header's button. */
export async function openWorkspaceSettings(page: Page): Promise<Locator> {
  await page.getByRole("button", { name: "Workspace settings", exact: true }).click();
  return page.getByRole("dialog", { name: "Workspace settings" });
}

/** Opens the workspace menu from the sidebar's title and returns its entry named `name`. */
export async function menuEntry(page: Page, name: string): Promise<Locator> {
  await page.locator(".workspace-title").click();
  return page.getByRole("menuitem", { name });
}

/** Resolves once the page has run what it had queued: a frame, a task after it and an idle period. */
export async function settled(page: Page): Promise<void> {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(() => requestIdleCallback(done), 0))));
}
