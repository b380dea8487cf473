#!/usr/bin/env node
// Store benchmark: the cost of one change for workspaces of growing size, with
// and without 3 MB of image data URLs.
//   - apply: applyAction alone, in Node (microseconds).
//   - change: the store operation as the app runs it (applyAction + saveState
//     into Chromium's real localStorage), beside the floor, a bare
//     localStorage.setItem of a text of the stored state's size (milliseconds),
//     and their ratio.
// Also finds the largest value Chromium's localStorage accepts, and prints a
// capacity table: how many messages of Latin, Cyrillic, CJK and emoji-heavy
// text, and how many 2 MB photos, fit in Chromium and in WebKitGTK with the
// entry written as before and as now.
//
// Also one write alone, the entry text made whole (as before) or assembled from
// the kept text of untouched records (as now), with where its time goes.
//
// Usage: node ui/bench/store-bench.mjs [--quick] [--capacity-only | --writes-only]
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { build } from "vite";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const quick = process.argv.includes("--quick");
const capacityOnly = process.argv.includes("--capacity-only");
const writesOnly = process.argv.includes("--writes-only");
// The largest stays within the room local storage gives the entry (50,000
// messages, 6.6 MiB, would time writes the engine refuses).
const SIZES = [1_000, 10_000, 35_000];
const IMAGE_BYTES = 3 * 1024 * 1024;
const CONVERSATIONS = 200;
const ROUNDS = quick ? 5 : 15;
// One write, plain and incremental: a small workspace, a long conversation, many conversations.
const WRITE_WORKLOADS = [
  { messages: 10, conversations: 1, imageBytes: 0 },
  { messages: 10_000, conversations: 1, imageBytes: 0 },
  { messages: 35_000, conversations: 200, imageBytes: 0 },
  { messages: 10_000, conversations: 200, imageBytes: IMAGE_BYTES },
];

const outDir = mkdtempSync(join(tmpdir(), "murmurel-bench-"));
try {
  await build({
    configFile: false,
    logLevel: "warn",
    root: resolve(here, ".."),
    build: {
      outDir,
      emptyOutDir: true,
      minify: false,
      lib: { entry: resolve(here, "storeBench.ts"), formats: ["es"], fileName: () => "store-bench.js" },
    },
  });
  const bundlePath = join(outDir, "store-bench.js");
  const bench = await import(pathToFileURL(bundlePath).href);

  const workloads =
    capacityOnly || writesOnly
      ? []
      : SIZES.flatMap((messages) =>
          // The images with the largest workspace would be over the room.
          (messages === SIZES.at(-1) ? [0] : [0, IMAGE_BYTES]).map((imageBytes) => ({
            messages,
            conversations: CONVERSATIONS,
            imageBytes,
          })),
        );

  // applyAction alone, in Node, after one discarded pass so that every
  // workload meets optimised code.
  const applied = new Map();
  if (workloads.length > 0) {
    const warm = bench.buildWorkspace(workloads[0]);
    for (const change of bench.CHANGES) bench.measureApply(warm, change);
  }
  for (const workload of workloads) {
    const state = bench.buildWorkspace(workload);
    for (const change of bench.CHANGES) applied.set(label(workload, change), bench.measureApply(state, change));
  }

  // Whole changes against a real localStorage, in Chromium.
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  });
  const rows = [];
  const writes = [];
  let quota = { latin1: 0, emoji: 0 };
  try {
    const page = await browser.newPage();
    const origin = "http://murmurel.bench";
    const script = readFileSync(bundlePath, "utf8");
    await page.route(`${origin}/**`, (route) => {
      const isScript = route.request().url().endsWith("/store-bench.js");
      return route.fulfill({
        contentType: isScript ? "text/javascript" : "text/html",
        body: isScript
          ? script
          : `<!doctype html><script type="module">import * as b from "/store-bench.js"; window.bench = b; document.title = "ready";</script>`,
      });
    });
    await page.goto(`${origin}/`);
    await page.waitForFunction(() => document.title === "ready");
    page.setDefaultTimeout(0);
    for (const workload of workloads) {
      for (const change of bench.CHANGES) {
        const row = await page.evaluate(([w, c, r]) => window.bench.measureStorage(w, c, r), [workload, change, ROUNDS]);
        rows.push({ workload, change, apply: applied.get(label(workload, change)), ...row });
      }
    }
    if (!capacityOnly) {
      for (const workload of WRITE_WORKLOADS) {
        const row = await page.evaluate(([w, r]) => window.bench.measureWrite(w, r), [workload, ROUNDS]);
        writes.push({ workload, ...row });
      }
    }
    quota = {
      latin1: writesOnly ? 0 : await page.evaluate(() => window.bench.probeQuota("")),
      emoji: writesOnly ? 0 : await page.evaluate(() => window.bench.probeQuota("\u{1F44D}")),
    };
  } finally {
    await browser.close();
  }

  if (!capacityOnly && !writesOnly) print(rows, quota);
  if (!capacityOnly) printWrites(writes);
  if (!writesOnly) printCapacity(bench, quota.latin1);
} finally {
  rmSync(outDir, { recursive: true, force: true });
}

function label(workload, change) {
  return `${workload.messages}/${workload.imageBytes}/${change}`;
}

function print(rows, quota) {
  const mb = (chars) => (chars / (1024 * 1024)).toFixed(2);
  const header = ["messages", "images", "state MiB", "change", "apply µs", "change ms", "floor ms", "ratio"];
  const table = rows.map((r) => [
    String(r.workload.messages),
    r.workload.imageBytes ? "3 MB" : "none",
    mb(r.stateChars),
    r.change,
    r.apply.toFixed(1),
    r.changeMs.toFixed(2),
    r.floorMs.toFixed(2),
    `${(r.changeMs / r.floorMs).toFixed(2)}×${r.refused ? " (write refused)" : ""}`,
  ]);
  const widths = header.map((h, i) => Math.max(h.length, ...table.map((row) => row[i].length)));
  const line = (cells) => cells.map((c, i) => (i < 4 ? c.padEnd(widths[i]) : i === 7 ? c : c.padStart(widths[i]))).join("  ");
  console.log(
    `\nStore change cost, ${CONVERSATIONS} conversations, median of ${ROUNDS} rounds (Chromium) / 9 batches of 200 (Node)\n`,
  );
  console.log(line(header));
  console.log(widths.map((w) => "-".repeat(w)).join("  "));
  for (const row of table) console.log(line(row));
  const key = "murmurel.state.v4".length;
  console.log(
    `\nChromium localStorage refuses a value (under the ${key}-character key) longer than` +
      ` ${quota.latin1.toLocaleString("en-US")} characters of Latin-1 text (${mb(quota.latin1 + key)} Mi with the key),` +
      ` or ${quota.emoji.toLocaleString("en-US")} characters once the text holds an emoji (${mb(quota.emoji + key)} Mi).` +
      "\nA refused write leaves the last stored state in place; the workspace goes on in memory.",
  );
}

function printWrites(writes) {
  const header = [
    "messages",
    "conversations",
    "images",
    "state MiB",
    "plain ms",
    "incremental ms",
    "incremental/plain",
    "incremental/setItem",
    "stringify ms",
    "assemble ms",
    "setItem ms",
  ];
  const table = writes.map((w) => [
    String(w.workload.messages),
    String(w.workload.conversations),
    w.workload.imageBytes ? "3 MB" : "none",
    (w.stateChars / (1024 * 1024)).toFixed(2),
    w.plainMs.toFixed(2),
    w.incrementalMs.toFixed(2),
    `${(w.incrementalMs / w.plainMs).toFixed(2)}×`,
    `${(w.incrementalMs / w.setItemMs).toFixed(2)}×${w.refused ? " (write refused)" : ""}`,
    w.stringifyMs.toFixed(2),
    w.assembleMs.toFixed(2),
    w.setItemMs.toFixed(2),
  ]);
  const widths = header.map((h, i) => Math.max(h.length, ...table.map((row) => row[i].length)));
  const line = (cells) => cells.map((c, i) => (i < 3 ? c.padEnd(widths[i]) : c.padStart(widths[i]))).join("  ");
  console.log(
    `\nOne write after a send or a reaction, median of ${ROUNDS} (Chromium): the entry text made whole (plain)` +
      " or assembled from the kept text of untouched records (incremental), each with its setItem;" +
      " then the parts: JSON.stringify alone, assembling alone, a bare setItem of the same text\n",
  );
  console.log(line(header));
  console.log(widths.map((w) => "-".repeat(w)).join("  "));
  for (const row of table) console.log(line(row));
}

function printCapacity(bench, chromiumQuotaChars) {
  const header = ["engine", "text", "messages before", "messages now", "gain", "2 MB photos before", "photos now"];
  const table = [];
  for (const engine of bench.engineModels(chromiumQuotaChars)) {
    for (const kind of bench.TEXT_KINDS) {
      const messages = (cost) => bench.largestFitting((n) => bench.capacityWorkspace(kind, n, 0), cost, engine.quotaBytes, 200_000);
      const photos = (cost) => bench.largestFitting((n) => bench.capacityWorkspace(kind, 0, n), cost, engine.quotaBytes, 6);
      const before = messages(engine.before);
      const now = messages(engine.now);
      table.push([
        engine.name,
        kind,
        before.toLocaleString("en-US"),
        now.toLocaleString("en-US"),
        `${(now / before).toFixed(2)}×`,
        String(photos(engine.before)),
        String(photos(engine.now)),
      ]);
    }
  }
  const widths = header.map((h, i) => Math.max(h.length, ...table.map((row) => row[i].length)));
  const line = (cells) => cells.map((c, i) => (i < 2 ? c.padEnd(widths[i]) : c.padStart(widths[i]))).join("  ");
  console.log("\nCapacity of local storage: messages of one kind in a seed-sized workspace, or 2 MB photos in it");
  console.log(
    `(Chromium: 2 bytes per UTF-16 unit against 10 MiB, probed: ${chromiumQuotaChars.toLocaleString("en-US")} characters under the key;` +
      " WebKitGTK: 1 byte per character of an 8-bit string, 2 otherwise, against 5 MiB, as webkit-quota.c measures)\n",
  );
  console.log(line(header));
  console.log(widths.map((w) => "-".repeat(w)).join("  "));
  for (const row of table) console.log(line(row));
}
