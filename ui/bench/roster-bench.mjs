// Roster and import benchmark: the people manager and the new-message dialog
// with the seed's 6 users against 20,000; the sidebar with the seed against
// 2,000 more channels and 2,000 more direct conversations; and the import of a
// 30 MB file against JSON.parse of the same text. Runs the built interface
// (ui/dist, or the folder MURMUREL_UI_OUT names: build first) in Chromium.
//
//   node bench/roster-bench.mjs [--runs 7] [--users 20000] [--mb 30] [--only people,compose,sidebar,import] [--trace]
//
// --trace adds, for each import file, one import recorded in a Chromium trace
// and where its time went: the page and the worker, step by step.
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
import { bareSetItem } from "./bareSetItem.mjs";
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

/**
 * Opening a dialog, scrolling its list to the end, and a pick on the last
 * row, for each of `states`; the workspaces take turns run by run, so that a
 * change in the machine's load touches each alike.
 */
async function dialogFigures(browser, url, states, dialog) {
  const opened = [];
  for (const state of states) {
    const { context, page } = await openWith(browser, url, state);
    await page.goto(url);
    await page.locator(".channel-item").first().waitFor();
    opened.push({ context, page, figures: { open: [], scroll: [], scrollFrames: [], pick: [], write: [] } });
  }
  for (let i = 0; i < RUNS; i++) {
    for (const { page, figures } of opened) await dialogRun(page, dialog, figures);
  }
  const results = [];
  for (const { context, page, figures } of opened) {
    if (dialog.write) figures.setItem = [await bareSetItem(page, KEY)];
    await context.close();
    results.push(Object.fromEntries(Object.entries(figures).map(([name, values]) => [name, values.length ? median(values) : NaN])));
  }
  return results;
}

/** One run of `dialogFigures` in `page`, its times added to `figures`. */
async function dialogRun(page, dialog, figures) {
  figures.open.push(
    await page.evaluate((opener) => {
      const button = document.querySelector(opener);
      return window.__measure(
        document.body,
        () => button.click(),
        () => document.querySelector("[aria-posinset]"),
      );
    }, dialog.opener),
  );
  const scroll = await page.evaluate((scroller) => {
    const box = document.querySelector(scroller);
    const count = Number(document.querySelector("[aria-setsize]").getAttribute("aria-setsize"));
    const last = () => document.querySelector(`[aria-posinset="${count}"]`);
    const t0 = performance.now();
    box.scrollTop = box.scrollHeight;
    // To the frame that shows the last row: the scroll is handled at the
    // start of the next frame, before its animation callbacks, so a list
    // that draws the row then has it in the document when `wait` first
    // runs, like a short list that already had it; each frame without it
    // is waited out.
    let frames = 0;
    return new Promise((resolve) => {
      const wait = () => {
        frames += 1;
        if (last()) setTimeout(() => resolve({ time: performance.now() - t0, frames }), 0);
        else requestAnimationFrame(wait);
      };
      requestAnimationFrame(wait);
    });
  }, dialog.scroller);
  figures.scroll.push(scroll.time);
  figures.scrollFrames.push(scroll.frames);
  figures.pick.push(
    await page.evaluate((pick) => {
      const count = Number(document.querySelector("[aria-setsize]").getAttribute("aria-setsize"));
      const row = document.querySelector(`[aria-posinset="${count}"]`);
      const target =
        [...row.querySelectorAll("button")].find((button) => button.textContent.trim() === pick) ?? row.querySelector("button");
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

const PEOPLE = { opener: ".rail-avatar", scroller: ".user-list", pick: "Edit", write: true };
const COMPOSE = { opener: '.workspace-actions [aria-label="New message"]', scroller: ".compose-list", pick: "" };

/** A bare state and an export document (indented, so it holds fewer messages), each about `mb` megabytes. */
function importFiles(mb) {
  const workspace = (bytesPerMessage) =>
    largeWorkspace({ name: "Import Bench", users: 2_000, channels: 200, messages: Math.round((mb * 1e6) / bytesPerMessage) });
  const exported = { app: "murmurel", version: 4, exportedAt: new Date().toISOString(), state: workspace(250) };
  return { bare: JSON.stringify(workspace(185)), export: JSON.stringify(exported, null, 2) };
}

/** The longest main-thread task (from the long-task observer, so 0 when none reached 50 ms) that ends after `from` and starts before `to`. */
const LONGEST = `(from, to = Infinity) => Math.max(0, ...window.__longTasks.filter((t) => t.start + t.duration >= from && t.start < to).map((t) => t.duration))`;

/**
 * Chooses `path` through the import menu entry and waits for the confirmation:
 * the time of the choice and of the frame after the summary appeared, both
 * taken in the page (a poll from here would add its own delay).
 */
async function chooseImport(page, path) {
  await page.locator(".workspace-title").click();
  await page.evaluate(() => {
    window.__import = new Promise((resolve, reject) => {
      setTimeout(() => reject(new Error("no confirmation within two minutes")), 120_000);
      document.addEventListener(
        "change",
        () => {
          const start = performance.now();
          const observer = new MutationObserver(() => {
            if (!document.querySelector(".import-summary")) return;
            observer.disconnect();
            window.__frame().then(() => resolve({ start, shown: performance.now() }));
          });
          observer.observe(document.body, { childList: true, subtree: true });
        },
        { capture: true, once: true },
      );
    });
  });
  const [chooser] = await Promise.all([
    page.waitForEvent("filechooser"),
    page.getByRole("menuitem", { name: "Import configuration…" }).click(),
  ]);
  await chooser.setFiles(path);
  return page.evaluate(() => window.__import);
}

/** Waits until the page has had no long task for `quiet` ms (at most 20 s), so that work left after a step is seen. */
const settle = (page, quiet = 1_500) =>
  page.evaluate(
    (quiet) =>
      new Promise((resolve) => {
        const t0 = performance.now();
        const check = () => {
          const last = Math.max(t0, ...window.__longTasks.map((t) => t.start + t.duration));
          if (performance.now() - last >= quiet || performance.now() - t0 > 20_000) resolve();
          else setTimeout(check, 100);
        };
        setTimeout(check, 100);
      }),
    quiet,
  );

/**
 * The import of `path`, taken in turns with JSON.parse of its text in the
 * same page so that a change in the machine's load touches both alike: the
 * time from the file's choice to the confirmation's frame and the longest
 * main-thread task in it; the longest task while the confirmation is up (the
 * state coming over) and after a cancel; and, in a last run confirmed at once,
 * the time from the press to the loaded workspace's frame with the longest
 * task from the choice until then.
 */
async function importFigures(browser, url, path) {
  const { context, page } = await openWith(browser, url, null);
  await page.goto(url);
  // JSON.parse runs in a page of its own, so that the garbage it leaves is not
  // collected during an import.
  const parser = await browser.newContext();
  const parsePage = await parser.newPage();
  await parsePage.setContent("<input type=file>");
  const [parseChooser] = await Promise.all([parsePage.waitForEvent("filechooser"), parsePage.locator("input").click()]);
  await parseChooser.setFiles(path);
  const figures = { parse: [], bytes: [], read: [], shown: [], longest: 0, pending: 0, cancelled: 0 };
  for (let i = 0; i < Math.min(RUNS, 3); i++) {
    const { bytes, read, parse } = await parsePage.evaluate(async () => {
      const file = document.querySelector("input").files[0];
      const t0 = performance.now();
      const text = await file.text();
      const t1 = performance.now();
      JSON.parse(text);
      const parse = performance.now() - t1;
      // After the parse, so that the garbage of this read is not collected during it.
      const reader = file.stream().getReader();
      const t2 = performance.now();
      while (!(await reader.read()).done);
      return { bytes: performance.now() - t2, read: t1 - t0, parse };
    });
    figures.bytes.push(bytes);
    figures.read.push(read);
    figures.parse.push(parse);
    await settle(page);
    const { start, shown } = await chooseImport(page, path);
    figures.shown.push(shown - start);
    figures.longest = Math.max(figures.longest, await page.evaluate(`(${LONGEST})(${start}, ${shown})`));
    await settle(page);
    figures.pending = Math.max(figures.pending, await page.evaluate(`(${LONGEST})(${shown})`));
    const cancelled = await page.evaluate(() => performance.now());
    await page.getByRole("button", { name: "Cancel" }).click();
    await page.locator(".modal").waitFor({ state: "detached" });
    await settle(page);
    figures.cancelled = Math.max(figures.cancelled, await page.evaluate(`(${LONGEST})(${cancelled})`));
  }
  const { start } = await chooseImport(page, path);
  const { pressed, applied } = await page.evaluate(() => {
    const button = [...document.querySelectorAll(".modal button")].find((b) => b.textContent === "Load configuration");
    return new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if (document.querySelector(".workspace-name")?.textContent !== "Import Bench") return;
        observer.disconnect();
        window.__frame().then(() => resolve({ pressed, applied: performance.now() }));
      });
      observer.observe(document.body, { childList: true, subtree: true, characterData: true });
      const pressed = performance.now();
      button.click();
    });
  });
  await settle(page);
  const confirm = {
    time: applied - pressed,
    longest: await page.evaluate(`(${LONGEST})(${start}, ${applied})`),
    after: await page.evaluate(`(${LONGEST})(${applied})`),
  };
  await context.close();
  await parser.close();
  return {
    parse: median(figures.parse),
    bytes: median(figures.bytes),
    read: median(figures.read),
    shown: median(figures.shown),
    longest: figures.longest,
    pending: figures.pending,
    cancelled: figures.cancelled,
    confirm,
  };
}

const TOP_LEVEL = new Set(["ThreadControllerImpl::RunTask", "BlinkScheduler_PerformMicrotaskCheckpoint"]);

/**
 * One import of `path` under a Chromium trace, and where its time went: the
 * worker's start against the choice, what comes before the worker's longest
 * task (reading the file), that task (decoding, parsing, the test and the
 * summary), the answer to the drawn confirmation, and the state coming over
 * afterwards. Times are from the choice (the change event); "busy" adds up
 * the thread's tasks.
 */
async function importBreakdown(browser, url, path) {
  const { context, page } = await openWith(browser, url, null);
  await page.goto(url);
  await browser.startTracing(page, { categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "toplevel", "v8"] });
  const { start, shown } = await chooseImport(page, path);
  await settle(page);
  const events = JSON.parse((await browser.stopTracing()).toString()).traceEvents;
  await page.getByRole("button", { name: "Cancel" }).click();
  await context.close();

  const threadNames = new Map(
    events.filter((e) => e.ph === "M" && e.name === "thread_name").map((e) => [`${e.pid}:${e.tid}`, e.args.name]),
  );
  const change = events.find((e) => e.name === "EventDispatch" && e.args?.data?.type === "change");
  const worker = [...threadNames].find(([key, name]) => name === "DedicatedWorker thread" && key.startsWith(`${change.pid}:`))?.[0];
  // A thread's tasks, with the microtask checkpoints that run outside any
  // task (promise chains such as a stream's reads) merged in.
  const tasksOf = (key) => {
    const spans = events
      .filter((e) => e.ph === "X" && TOP_LEVEL.has(e.name) && `${e.pid}:${e.tid}` === key)
      .map((e) => ({ start: (e.ts - change.ts) / 1000, end: (e.ts + e.dur - change.ts) / 1000 }))
      .sort((a, b) => a.start - b.start);
    const merged = [];
    for (const span of spans) {
      const last = merged.at(-1);
      if (last && span.start <= last.end) last.end = Math.max(last.end, span.end);
      else merged.push({ ...span });
    }
    return merged.map(({ start, end }) => ({ start, duration: end - start }));
  };
  const main = tasksOf(`${change.pid}:${change.tid}`);
  const work = worker ? tasksOf(worker) : [];
  const drawn = shown - start;
  const busy = (tasks, from, to) => tasks.filter((t) => t.start >= from && t.start < to).reduce((sum, t) => sum + t.duration, 0);
  const longest = (tasks, from, to) => Math.max(0, ...tasks.filter((t) => t.start >= from && t.start < to).map((t) => t.duration));
  const check = work
    .filter((t) => t.start > 0 && t.start < drawn)
    .reduce((a, b) => (b.duration > a.duration ? b : a), { start: NaN, duration: -1 });
  const checked = check.start + check.duration;
  const ms = (v) => `${Number.isNaN(v) ? "-" : Math.round(v)} ms`;
  return [
    `worker's first task ${ms(work[0]?.start ?? NaN)} from the choice (negative: before it)`,
    `until the worker's longest task (reading) ${ms(check.start)} (page busy ${ms(busy(main, 0, check.start))}, longest task ${ms(longest(main, 0, check.start))}; worker busy ${ms(busy(work, 0, check.start))})`,
    `the worker's longest task (decoding, parsing, test, summary) ${ms(check.duration)}`,
    `answer to the drawn confirmation ${ms(drawn - checked)} (page busy ${ms(busy(main, checked, drawn))})`,
    `state coming over after it: page busy ${ms(busy(main, drawn, Infinity))} in ${main.filter((t) => t.start >= drawn && t.duration >= 1).length} tasks of 1 ms or more, longest ${ms(longest(main, drawn, Infinity))}; worker busy ${ms(busy(work, drawn, Infinity))}`,
  ];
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

  for (const [name, dialog] of [
    ["People manager", PEOPLE, "people"],
    ["New message", COMPOSE, "compose"],
  ].filter(([, , key]) => ONLY.has(key))) {
    const [small, large] = await dialogFigures(browser, url, [seed, roster], dialog);
    console.log(`${name}: ${seed.users.length} against ${roster.users.length} users`);
    row("  open", small.open, large.open);
    row("  scroll to the end", small.scroll, large.scroll);
    // Both times end on a frame, 16.7 ms apart, and the seed's short list
    // has nothing to scroll, so its time is the wait for the next frame and
    // the ratio swings; the count shows whether the end was drawn in the first.
    console.log(
      `${"    (frames until the last row)".padEnd(34)}│${String(small.scrollFrames).padStart(9)} │${String(large.scrollFrames).padStart(9)} │`,
    );
    row(`  pick on the last row (${dialog.pick || "toggle"})`, small.pick, large.pick);
    if (dialog.write) {
      row("  Switch to (writes the workspace)", small.write, large.write);
      // The floor of that write; no ratio, since the seed's takes next to nothing.
      console.log(`${"    one bare setItem of the entry".padEnd(34)}│${fmt(small.setItem)} │${fmt(large.setItem)} │`);
    }
  }

  if (ONLY.has("sidebar")) {
    const [small, large] = await sidebarFigures(browser, url, [seed, sidebar]);
    const conversations = sidebar.users.length - 1 + sidebar.dmGroups.length;
    console.log(`Sidebar: seed against ${sidebar.channels.length} channels and ${conversations} direct conversations`);
    row("  start-up (navigation to drawn rows)", small.load, large.load);
    row("  select a channel", small.select, large.select);
  }

  if (ONLY.has("import")) {
    console.log(
      `\nImport of a ${MB} MB file: time from the file's choice to the confirmation's frame, against JSON.parse of its text, and the longest main-thread task;`,
    );
    console.log(
      "and, for the floor that reading sets, reading the file's bytes alone (its stream, not decoded) and its text alone (File.text()), each in a page",
    );
    console.log(`${"".padEnd(34)}│    parse │    shown │   ratio │  longest │ bytes alone │ bytes/parse │ read alone │ read/parse`);
    const files = importFiles(MB);
    const later = [];
    for (const [name, text] of Object.entries(files)) {
      const path = join(dir, `${name}.json`);
      await writeFile(path, text);
      const figures = await importFigures(browser, url, path);
      const label = `  ${name === "bare" ? "bare state" : "export document"} (${(text.length / 1e6).toFixed(1)} MB)`;
      console.log(
        `${label.padEnd(34)}│${fmt(figures.parse)} │${fmt(figures.shown)} │${ratio(figures.shown, figures.parse)} │${fmt(figures.longest)} │${fmt(figures.bytes).padStart(12)} │${ratio(figures.bytes, figures.parse).padStart(12)} │${fmt(figures.read).padStart(11)} │${ratio(figures.read, figures.parse).padStart(11)}`,
      );
      later.push([label, figures]);
      if (args.has("trace")) for (const line of await importBreakdown(browser, url, path)) console.log(`      ${line}`);
    }
    console.log(
      "\nLongest main-thread task (ms; 0 when none reached 50 ms) while the confirmation is up, after Cancel, and for a confirmation pressed at once (choice to loaded workspace), with the time from the press to the loaded workspace's frame",
    );
    console.log(`${"".padEnd(34)}│  pending │ cancel │ confirm │ after it │ press to loaded`);
    for (const [label, f] of later) {
      console.log(
        `${label.padEnd(34)}│${fmt(f.pending)} │${fmt(f.cancelled).slice(2)} │${fmt(f.confirm.longest).slice(1)} │${fmt(f.confirm.after)} │${fmt(f.confirm.time)}`,
      );
    }
  }
  console.log("\nGoals: each ratio within 2×; the longest main-thread task during an import under 200 ms.");
} finally {
  await browser.close();
  await server.close();
  await rm(dir, { recursive: true, force: true });
}
