// Conversation benchmark: what showing a conversation, starting the app and
// one change cost as the workspace grows, each as a ratio against a small case
// measured in the same run (the machine is shared and noisy: read the ratios).
// Runs the built interface (ui/dist, or the folder MURMUREL_UI_OUT names:
// build it first) in Chromium.
//
//   node bench/conversation-bench.mjs [--runs 15] [--loads 7] [--sizes 100,1000,10000]
//
// 1. Showing a conversation of n messages: "cold load" is a fresh page load
//    with it selected until the frame after its newest row is drawn and the
//    page is next idle (what follows the frame, the store's write among it,
//    inside the span); "select" is a
//    click in the sidebar from a small conversation until the frame after the
//    rows change. Against the 100-message conversation; goal ≤ 2×. "first
//    open" is a click on a conversation of the same size that the page has
//    never drawn, after a fresh navigation, until the frame after the rows.
// 2. Start-up: a fresh page load, timed as the cold load is, for a workspace of 50,000 messages over 200
//    conversations with the selected one holding 10,000, against the seed;
//    goal ≤ 1.3×. Beside it, reading the entry (getItem) and parsing it,
//    measured on their own in a fresh page of the origin that runs no app,
//    and the ratio against the seed's start-up plus both. (The store makes the text of a workspace read from its entry in
//    slices once the page is idle after this frame, and sets it only when it
//    differs from the entry's: "settled" is when that is done, printed with
//    the longest task after the first frame; goal: none over 50 ms.)
// 3. One change: a send, an edit and a reaction, from the input event to the
//    DOM change (the store's write of the workspace included), in a workspace
//    of 10,000 messages in one conversation and in the 50,000-message one,
//    against (the same change in a 10-message workspace + one bare setItem of
//    the big workspace's entry text); goal ≤ 1.2×.
import { resolve } from "node:path";
import { chromium } from "playwright-core";
import { preview } from "vite";
import { bareSetItem } from "./bareSetItem.mjs";
import { HELPERS, workspace } from "./conversationWorkspace.mjs";

const args = new Map(
  process.argv.slice(2).reduce((pairs, arg, i, all) => (arg.startsWith("--") ? [...pairs, [arg.slice(2), all[i + 1]]] : pairs), []),
);
const RUNS = Number(args.get("runs") ?? 15);
// Loads and selections take longer than changes, so they are fewer unless asked for.
const LOADS = Number(args.get("loads") ?? Math.max(3, Math.min(RUNS, 7)));
const SIZES = (args.get("sizes") ?? "100,1000,10000").split(",").map(Number);
const CHROMIUM = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";
const STATE_KEY = "murmurel.state.v4";

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** A page of its own context whose entry holds `state` (or nothing, for the seed). */
async function pageWith(browser, url, state) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "en-US" });
  await context.addInitScript(HELPERS);
  const page = await context.newPage();
  await page.goto(url);
  if (state) {
    // Stored once here rather than by an init script, whose write would count in every load.
    await page.evaluate(([key, text]) => localStorage.setItem(key, text), [STATE_KEY, JSON.stringify(state)]);
    await page.goto(url);
    await page.evaluate(() => window.__drawn, undefined, { timeout: 120_000 });
  }
  return page;
}

/**
 * Times of a fresh page load (a new page of the same context, so the same
 * stored entry) from navigation to the frame after the selected conversation
 * is drawn and the page is next idle, LOADS for each page; the pages take
 * turns, so that a busy spell of the machine falls on all of them alike.
 * Each load's page takes its place in `pages`. For a page whose entry holds
 * a workspace (all but the seed's, `seedAt`), each load also waits for the
 * store's start-up write of it to be done and then idle ("settled"), and
 * keeps the longest task after the first frame until then. `after(page, k)`,
 * when given, runs after each load and its results are kept beside the times.
 */
async function coldLoads(pages, url, after, seedAt = -1) {
  const loads = pages.map(() => []);
  const settled = pages.map(() => []);
  const longest = pages.map(() => []);
  const extras = pages.map(() => []);
  const idle = () => new Promise((done) => requestIdleCallback(() => done(performance.now()), { timeout: 2_000 }));
  for (let i = 0; i < LOADS; i++) {
    for (const [k, previous] of pages.entries()) {
      const page = await previous.context().newPage();
      await previous.close();
      pages[k] = page;
      await page.goto(url);
      await page.evaluate(() => window.__drawn, undefined, { timeout: 120_000 });
      // The first idle moment after the frame, once the work queued behind it has run.
      loads[k].push(await page.evaluate(`(${idle})()`));
      if (k !== seedAt) {
        settled[k].push(await page.evaluate(`window.__startWriteDone.then(${idle})`, undefined, { timeout: 120_000 }));
        longest[k].push(
          await page.evaluate(() =>
            Math.max(0, ...window.__longTasks.filter((task) => task.startTime >= window.__frameAt).map((task) => task.duration)),
          ),
        );
      }
      if (after) extras[k].push(await after(page, k));
    }
  }
  return { medians: loads.map(median), settled: settled.map(median), longest: longest.map((l) => Math.max(...l)), loads, extras };
}

const channelLink = (page, name) => page.locator(".sidebar .channel-name", { hasText: new RegExp(`^${name}$`) });

/** Median time of a click on "big" from "small" until the frame after the view changed. */
async function selects(page) {
  const times = [];
  for (let i = 0; i < LOADS; i++) {
    await channelLink(page, "small").click();
    await page.getByPlaceholder("Message #small").waitFor();
    times.push(
      await page.evaluate(() => {
        const target = [...document.querySelectorAll(".sidebar .channel-name")].find((e) => e.textContent === "big");
        return window.__measure(document.querySelector(".message-view"), () => target.click());
      }),
    );
  }
  return median(times.map((t) => t.frame));
}

/**
 * Median time of the first click on "fresh" after a navigation and the
 * store's start-up write, until the frame after the view changed: a
 * conversation the page has never drawn.
 */
async function firstOpens(page, url) {
  const times = [];
  for (let i = 0; i < LOADS; i++) {
    await page.goto(url);
    await page.evaluate(() => window.__drawn, undefined, { timeout: 120_000 });
    // Once the store's start-up write, made in slices after the first frame, is done: the open alone.
    await page.evaluate(() => window.__startWriteDone, undefined, { timeout: 120_000 });
    await page.evaluate(() => new Promise((done) => requestIdleCallback(done, { timeout: 2_000 })));
    times.push(
      await page.evaluate(() => {
        const target = [...document.querySelectorAll(".sidebar .channel-name")].find((e) => e.textContent === "fresh");
        return window.__measure(document.querySelector(".message-view"), () => target.click());
      }),
    );
  }
  return median(times.map((t) => t.frame));
}

/**
 * Medians of RUNS sends, edits and reactions in the selected conversation, as
 * input event to DOM change; and, with `floor`, of a bare setItem of the entry
 * taken after each change, so that the floor is measured alongside them.
 */
async function changes(page, floor = false) {
  const writes = [];
  const afterChange = async () => {
    if (floor) writes.push(await bareSetItem(page, STATE_KEY, 1, false));
  };
  const sends = [];
  for (let i = 0; i < RUNS; i++) {
    await page.locator(".composer input").fill(`bench send ${i}`);
    sends.push(
      await page.evaluate((root) => {
        const input = document.querySelector(".composer input");
        return window.__measure(document.querySelector(root), () =>
          input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true })),
        );
      }, ".message-view"),
    );
    await afterChange();
  }
  // Ann's own last message, the newest send, edited with Enter in its editor.
  const edits = [];
  for (let i = 0; i < RUNS; i++) {
    const row = page.locator(".message").last();
    await row.hover();
    await row.getByRole("button", { name: "Edit message" }).click();
    await page.getByRole("textbox", { name: "Edit message" }).fill(`bench edit ${i}`);
    edits.push(
      await page.evaluate(() => {
        const area = document.querySelector(".msg-edit-area");
        return window.__measure(document.querySelector(".message-view"), () =>
          area.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true })),
        );
      }),
    );
    await afterChange();
  }
  // A reaction chip on the newest drawn message that has one, given and taken
  // back in turn. The sends may have pushed every message with a chip out of
  // the drawn rows (a day label after midnight takes one more place), so the
  // list is first scrolled up until one is drawn.
  await page.evaluate(async () => {
    const box = document.querySelector(".messages");
    for (let k = 0; k < 40 && !box.querySelector(".reaction"); k++) {
      box.scrollTop -= box.clientHeight / 2;
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    }
  });
  const reactions = [];
  for (let i = 0; i < RUNS; i++) {
    reactions.push(
      await page.evaluate(() => {
        const chips = document.querySelectorAll(".messages .reaction");
        const chip = chips[chips.length - 1];
        if (!chip) throw new Error("no reaction chip drawn");
        return window.__measure(document.querySelector(".message-view"), () => chip.click());
      }),
    );
    await afterChange();
  }
  const script = (list) => median(list.map((t) => t.script));
  return { send: script(sends), edit: script(edits), reaction: script(reactions), write: floor ? median(writes) : NaN };
}

/**
 * Reading the entry and parsing it, measured alone: a fresh page of the same
 * origin (and context) that runs no script of its own reads it as the app's
 * load does. Blink hands a page its origin's whole storage on the first read,
 * so that read grows with the entry whatever the page does with it.
 */
async function entryRead(page) {
  const reader = await page.context().newPage();
  try {
    await reader.goto(`${url}/murmurel.svg`);
    return await reader.evaluate((key) => {
      const t0 = performance.now();
      const text = localStorage.getItem(key);
      const t1 = performance.now();
      JSON.parse(text);
      return { chars: text.length, read: t1 - t0, parse: performance.now() - t1 };
    }, STATE_KEY);
  } finally {
    await reader.close();
  }
}

const outDir = resolve(import.meta.dirname, "..", process.env.MURMUREL_UI_OUT ?? "dist");
const server = await preview({
  root: resolve(import.meta.dirname, ".."),
  configFile: false,
  build: { outDir },
  logLevel: "silent",
  preview: { host: "127.0.0.1", port: 0 },
});
const url = `http://127.0.0.1:${server.httpServer.address().port}`;
const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ["--no-sandbox", "--disable-gpu"] });
const ms = (v) => v.toFixed(1).padStart(9);
const times = (v) => `${v.toFixed(2)}×`.padStart(8);
const line = (cells) => console.log(cells.join(" │"));
try {
  console.log(`Conversation benchmark (${outDir}): medians, in ms; loads of ${LOADS} runs, changes of ${RUNS}.\n`);

  // 1. Showing a conversation.
  const sizedPages = [];
  for (const n of SIZES) sizedPages.push(await pageWith(browser, url, workspace(n, 0, 0, true)));
  const sizedLoads = (await coldLoads(sizedPages, url)).medians;
  const shown = [];
  for (const [k, page] of sizedPages.entries()) {
    shown.push({ n: SIZES[k], load: sizedLoads[k], select: await selects(page), first: await firstOpens(page, url) });
    await page.context().close();
  }
  const base = shown.find((r) => r.n === 100) ?? shown[0];
  console.log(`Showing a conversation (ratios against ${base.n} messages; goal at 10,000: ≤ 2×)`);
  line(["messages", " cold load    ratio", "   select    ratio", " first open    ratio"]);
  for (const r of shown) {
    line([
      String(r.n).padStart(8),
      `${ms(r.load)} ${times(r.load / base.load)}`,
      `${ms(r.select)} ${times(r.select / base.select)}`,
      `${ms(r.first)} ${times(r.first / base.first)}`,
    ]);
  }

  // 2. Start-up, and 3. changes in the big workspaces.
  const big = [
    { name: "10,000 messages, 1 conversation", state: workspace(10_000) },
    { name: "50,000 messages, 200 conversations", state: workspace(10_000, 199, 40_000) },
  ];
  const seedPage = await pageWith(browser, url, null);
  const small = await pageWith(browser, url, workspace(10));
  for (const entry of big) entry.page = await pageWith(browser, url, entry.state);
  const startupPages = [seedPage, ...big.map((entry) => entry.page)];
  const startups = await coldLoads(startupPages, url, (page, k) => (k === 0 ? null : entryRead(page)), 0);
  for (const [k, entry] of big.entries()) entry.page = startupPages[k + 1];
  const seedLoad = startups.medians[0];
  await startupPages[0].context().close();

  const smallChanges = await changes(small);
  await small.context().close();
  for (const [k, entry] of big.entries()) {
    const { page } = entry;
    const [loads, parts] = [startups.loads[k + 1], startups.extras[k + 1]];
    entry.load = startups.medians[k + 1];
    entry.settled = startups.settled[k + 1];
    entry.longest = startups.longest[k + 1];
    entry.parts = {
      chars: parts[0].chars,
      read: median(parts.map((part) => part.read)),
      parse: median(parts.map((part) => part.parse)),
      rest: median(parts.map((part, i) => loads[i] - part.read - part.parse)),
    };
    entry.changes = await changes(page, true);
    entry.write = entry.changes.write;
    await page.context().close();
  }

  console.log(
    `\nStart-up with the selected conversation drawn (goal: ≤ 1.3× the seed's, and no task over 50 ms after the first frame)`,
  );
  line([
    "workspace                                     ",
    "  start-up    ratio",
    " entry chars",
    " read alone",
    " parse alone",
    " the rest",
    " ratio to seed+read+parse",
    "  settled",
    " longest task after the frame",
  ]);
  line(["seed".padEnd(46), `${ms(seedLoad)} ${times(1)}`, ...[12, 11, 12, 9, 25, 9].map((width) => "".padStart(width)), ""]);
  for (const entry of big) {
    line([
      entry.name.padEnd(46),
      `${ms(entry.load)} ${times(entry.load / seedLoad)}`,
      String(entry.parts.chars).padStart(12),
      ms(entry.parts.read).padStart(11),
      ms(entry.parts.parse).padStart(12),
      ms(entry.parts.rest),
      times(entry.load / (seedLoad + entry.parts.read + entry.parts.parse)).padStart(25),
      ms(entry.settled),
      `${ms(entry.longest)} (of ${LOADS} loads)`,
    ]);
  }

  console.log(`\nOne change, input event to DOM change with the write (goal: ≤ 1.2× the 10-message change + one bare setItem)`);
  line(["workspace                                     ", "      change", "  10-msg change", "  bare setItem", "   ratio"]);
  for (const entry of big) {
    for (const kind of ["send", "edit", "reaction"]) {
      const floor = smallChanges[kind] + entry.write;
      line([
        `${entry.name}: ${kind}`.padEnd(46),
        ms(entry.changes[kind]).padStart(12),
        ms(smallChanges[kind]).padStart(15),
        ms(entry.write).padStart(14),
        times(entry.changes[kind] / floor),
      ]);
    }
  }
  console.log(
    "\nread alone, parse alone: localStorage.getItem of the entry in a fresh page of the same origin that runs no app," +
      "\nand JSON.parse of it, after each load. The rest: each load less both, which is mostly loading the page and the" +
      "\nfirst render. The last ratio sets the start-up against the seed's plus what any page pays to read the entry." +
      "\nsettled: until the store's start-up write of the workspace it read (made in slices after the first frame) is" +
      "\ndone and the page is idle. longest task: the longest of the page's tasks over 50 ms from the first frame to" +
      "\nsettled, over all loads (0: none).",
  );
} finally {
  await browser.close();
  await server.close();
}
