// Roster and import benchmark: the people manager and the new-message dialog
// with the seed's 6 users against 20,000; the sidebar with the seed against
// 2,000 more channels and 2,000 more direct conversations; and the import of a
// 30 MB file against JSON.parse of the same text. Runs the built interface
// (ui/dist, or the folder MURMUREL_UI_OUT names: build first) in Chromium.
//
//   node bench/roster-bench.mjs [--runs 7] [--users 20000] [--mb 30] [--only people,compose,sidebar,import]
//
// Every figure is a median in ms, timed in the page: from the input event to
// the animation frame after the DOM change it causes (so render, commit,
// style, layout and paint). The large workspaces are the seed with generated
// records appended, so each pair differs only in size.
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { preview } from "vite";
import { grow, largeWorkspace } from "./largeWorkspace.mjs";

const args = new Map(
  process.argv.slice(2).reduce((pairs, arg, i, all) => (arg.startsWith("--") ? [...pairs, [arg.slice(2), all[i + 1]]] : pairs), []),
);
const RUNS = Number(args.get("runs") ?? 7);
const USERS = Number(args.get("users") ?? 20_000);
const MB = Number(args.get("mb") ?? 30);
const ONLY = new Set((args.get("only") ?? "people,compose,sidebar,import").split(","));
const CHROMIUM = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";
const OUT_DIR = process.env.MURMUREL_UI_OUT ?? "dist";
const KEY = "murmurel.state.v4";

// In-page helpers. __measure runs `act` and resolves with the time to the
// animation frame after the first DOM change in `root` (or after `act` alone
// when `waitFor` is given and already true); __frame waits for the next frame.
const HELPERS = `
window.__frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
window.__measure = (root, act, done) => new Promise((resolve) => {
  const finish = () => { observer.disconnect(); window.__frame().then(() => resolve(performance.now() - t0)); };
  const observer = new MutationObserver(() => { if (!done || done()) finish(); });
  observer.observe(root, { childList: true, subtree: true, characterData: true, attributes: true });
  const t0 = performance.now();
  act();
});
window.__longTasks = [];
new PerformanceObserver((list) => { for (const e of list.getEntries()) window.__longTasks.push({ start: e.startTime, duration: e.duration }); })
  .observe({ type: "longtask", buffered: true });
`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The workspace is stored once, by a first visit, rather than by an init
// script, whose text (megabytes for 20,000 users) would be read again before
// every measured start.
async function openWith(browser, url, state) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript(HELPERS);
  const page = await context.newPage();
  if (state) {
    await page.goto(url);
    await page.evaluate(([key, text]) => localStorage.setItem(key, text), [KEY, JSON.stringify(state)]);
  }
  return { context, page };
}

/** The seed workspace as the app writes it on a first start. */
async function seedState(browser, url) {
  const { context, page } = await openWith(browser, url, null);
  await page.goto(url);
  await page.locator(".channel-item").first().waitFor();
  const state = JSON.parse(await page.evaluate((key) => localStorage.getItem(key), KEY));
  await context.close();
  return state;
}

/**
 * Cold starts until the sidebar's rows are drawn, taken in turns for the
 * workspaces so that a change in the machine's load touches each alike; then
 * a selection of a seed channel from another one in each.
 */
async function sidebarFigures(browser, url, states) {
  const opened = [];
  for (const state of states) opened.push(await openWith(browser, url, state));
  const loads = states.map(() => []);
  for (let i = 0; i < RUNS; i++) {
    for (const [n, { page }] of opened.entries()) {
      await page.goto(url);
      await page.locator(".dm-item").last().waitFor();
      loads[n].push(await page.evaluate(() => window.__frame().then(() => performance.now())));
    }
  }
  const figures = [];
  for (const [n, { context, page }] of opened.entries()) {
    const [first, second] = states[n].channels.slice(0, 2).map((channel) => `# ${channel.name}`);
    const selects = [];
    for (let i = 0; i < RUNS; i++) {
      await page.getByRole("button", { name: second, exact: true }).click();
      await page.evaluate(() => window.__frame());
      selects.push(
        await page.evaluate((label) => {
          const row = document.querySelector(`.sidebar [aria-label="${label}"]`);
          return window.__measure(document.body, () => row.click());
        }, first),
      );
    }
    await context.close();
    figures.push({ load: median(loads[n]), select: median(selects) });
  }
  return figures;
}

/** Opening a dialog, scrolling its list to the end, and a pick on the last row. */
async function dialogFigures(browser, url, state, dialog) {
  const { context, page } = await openWith(browser, url, state);
  await page.goto(url);
  await page.locator(".channel-item").first().waitFor();
  const figures = { open: [], scroll: [], pick: [], write: [] };
  for (let i = 0; i < RUNS; i++) {
    figures.open.push(
      await page.evaluate((opener) => {
        const button = document.querySelector(opener);
        return window.__measure(document.body, () => button.click(), () => document.querySelector("[aria-posinset]"));
      }, dialog.opener),
    );
    figures.scroll.push(
      await page.evaluate((scroller) => {
        const box = document.querySelector(scroller);
        const count = Number(document.querySelector("[aria-setsize]").getAttribute("aria-setsize"));
        const last = () => document.querySelector(`[aria-posinset="${count}"]`);
        const t0 = performance.now();
        box.scrollTop = box.scrollHeight;
        return new Promise((resolve) => {
          const wait = () => (last() ? window.__frame().then(() => resolve(performance.now() - t0)) : requestAnimationFrame(wait));
          wait();
        });
      }, dialog.scroller),
    );
    figures.pick.push(
      await page.evaluate((pick) => {
        const count = Number(document.querySelector("[aria-setsize]").getAttribute("aria-setsize"));
        const row = document.querySelector(`[aria-posinset="${count}"]`);
        const target = [...row.querySelectorAll("button")].find((button) => button.textContent.trim() === pick) ?? row.querySelector("button");
        return window.__measure(document.body, () => target.click());
      }, dialog.pick),
    );
    if (dialog.write) {
      await page.keyboard.press("Escape");
      await page.locator(dialog.opener).click();
      await page.locator(".user-row").first().waitFor();
      figures.write.push(
        await page.evaluate(() => {
          const rows = document.querySelectorAll(".user-row");
          const button = [...rows].flatMap((row) => [...row.querySelectorAll("button")]).find((b) => b.textContent === "Switch to");
          return window.__measure(document.body, () => button.click());
        }),
      );
    }
    await page.keyboard.press("Escape");
    await page.locator(".modal").waitFor({ state: "detached" });
  }
  await context.close();
  return Object.fromEntries(Object.entries(figures).map(([name, values]) => [name, values.length ? median(values) : NaN]));
}

const PEOPLE = { opener: ".rail-avatar", scroller: ".user-list", pick: "Edit", write: true };
const COMPOSE = { opener: '.workspace-actions [aria-label="New message"]', scroller: ".compose-list", pick: "" };

/** A bare state and an export document (indented, so it holds fewer messages), each about `mb` megabytes. */
function importFiles(mb) {
  const workspace = (bytesPerMessage) =>
    largeWorkspace({ name: "Import Bench", users: 2_000, channels: 200, messages: Math.round((mb * 1e6) / bytesPerMessage) });
  const exported = { app: "murmurel", version: 4, exportedAt: new Date().toISOString(), state: workspace(250) };
  return { bare: JSON.stringify(workspace(185)), export: JSON.stringify(exported, null, 2) };
}

/** Picks `path` through the import menu entry; the time to the confirmation, the longest main-thread task, JSON.parse. */
async function importFigures(browser, url, path) {
  const { context, page } = await openWith(browser, url, null);
  await page.goto(url);
  const runs = [];
  for (let i = 0; i < Math.min(RUNS, 3); i++) {
    await page.locator(".workspace-title").click();
    await page.evaluate(() => {
      window.__importStart = 0;
      document.addEventListener("change", () => (window.__importStart = performance.now()), { capture: true, once: true });
    });
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.getByRole("menuitem", { name: "Import configuration…" }).click()]);
    await chooser.setFiles(path);
    await page.locator(".import-summary").waitFor({ timeout: 120_000 });
    runs.push(
      await page.evaluate(() =>
        window.__frame().then(() => {
          const t0 = window.__importStart;
          const shown = performance.now() - t0;
          const tasks = window.__longTasks.filter((task) => task.start + task.duration >= t0);
          return { shown, longest: Math.max(0, ...tasks.map((task) => task.duration)) };
        }),
      ),
    );
    await page.getByRole("button", { name: "Cancel" }).click();
    await page.locator(".modal").waitFor({ state: "detached" });
  }
  const [chooser] = await Promise.all([
    page.waitForEvent("filechooser"),
    page.evaluate(() => {
      const input = document.createElement("input");
      input.type = "file";
      document.body.append(input);
      input.click();
    }),
  ]);
  await chooser.setFiles(path);
  const parse = await page.evaluate(async () => {
    const text = await document.querySelector("input[type=file]").files[0].text();
    const times = [];
    for (let i = 0; i < 3; i++) {
      const t0 = performance.now();
      JSON.parse(text);
      times.push(performance.now() - t0);
    }
    return times.sort((a, b) => a - b)[1];
  });
  await context.close();
  return { shown: median(runs.map((r) => r.shown)), longest: Math.max(...runs.map((r) => r.longest)), parse };
}

const server = await preview({
  root: process.cwd(),
  configFile: false,
  build: { outDir: OUT_DIR },
  logLevel: "silent",
  preview: { host: "127.0.0.1", port: 0 },
});
const url = `http://127.0.0.1:${server.httpServer.address().port}`;
const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ["--no-sandbox", "--disable-gpu"] });
const dir = await mkdtemp(join(tmpdir(), "murmurel-roster-bench-"));
try {
  const seed = await seedState(browser, url);
  const roster = grow(seed, { users: USERS - seed.users.length });
  const sidebar = grow(seed, { users: 1_000, channels: 2_000, groups: 1_000 });

  const fmt = (v) => (Number.isNaN(v) ? "-" : v.toFixed(1)).padStart(9);
  const ratio = (v, b) => (Number.isNaN(v) ? "-" : `${(v / b).toFixed(2)}×`).padStart(8);
  const row = (label, small, large) => console.log(`${label.padEnd(34)}│${fmt(small)} │${fmt(large)} │${ratio(large, small)}`);
  console.log(`Roster benchmark: medians of ${RUNS} runs, in ms (input event to the frame after its DOM change).\n`);
  console.log(`${"".padEnd(34)}│     seed │    large │   ratio`);

  for (const [name, dialog] of [["People manager", PEOPLE, "people"], ["New message", COMPOSE, "compose"]].filter(([, , key]) => ONLY.has(key))) {
    const small = await dialogFigures(browser, url, seed, dialog);
    const large = await dialogFigures(browser, url, roster, dialog);
    console.log(`${name}: ${seed.users.length} against ${roster.users.length} users`);
    row("  open", small.open, large.open);
    row("  scroll to the end", small.scroll, large.scroll);
    row(`  pick on the last row (${dialog.pick || "toggle"})`, small.pick, large.pick);
    if (dialog.write) row("  Switch to (writes the workspace)", small.write, large.write);
  }

  if (ONLY.has("sidebar")) {
    const [small, large] = await sidebarFigures(browser, url, [seed, sidebar]);
    const conversations = sidebar.users.length - 1 + sidebar.dmGroups.length;
    console.log(`Sidebar: seed against ${sidebar.channels.length} channels and ${conversations} direct conversations`);
    row("  start-up (navigation to drawn rows)", small.load, large.load);
    row("  select a channel", small.select, large.select);
  }

  if (ONLY.has("import")) {
    console.log(`\nImport of a ${MB} MB file: time from the file's choice to the confirmation's frame, against JSON.parse of its text`);
    console.log(`${"".padEnd(34)}│    parse │    shown │   ratio │ longest main-thread task`);
    const files = importFiles(MB);
    for (const [name, text] of Object.entries(files)) {
      const path = join(dir, `${name}.json`);
      await writeFile(path, text);
      const figures = await importFigures(browser, url, path);
      const label = `  ${name === "bare" ? "bare state" : "export document"} (${(text.length / 1e6).toFixed(1)} MB)`;
      console.log(`${label.padEnd(34)}│${fmt(figures.parse)} │${fmt(figures.shown)} │${ratio(figures.shown, figures.parse)} │${fmt(figures.longest)}`);
    }
  }
  console.log("\nGoals: each ratio within 2×; the longest main-thread task during an import under 200 ms.");
} finally {
  await browser.close();
  await server.close();
  await rm(dir, { recursive: true, force: true });
}
