// Shared set-up of the browser tests: one Chromium per test file, a fresh
// context (and so fresh local storage) per test.
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, inject } from "vitest";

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

/** An init script that stores `state` under the workspace key before the app starts. */
export function storedStateScript(state: unknown): string {
  return `localStorage.setItem("murmurel.state.v4", ${JSON.stringify(JSON.stringify(state))});`;
}
