// Drives the real window (murmurel_driver's line protocol) to time what a
// person feels as the workspace grows, each against a small case measured in
// the same run, the hosts taking turns so that a busy spell of the machine
// falls on all alike. Called by interface.sh, which provides the display;
// prints the tables.
//
//   node host/bench/interface.mjs DRIVER [loads] [changes]
//
// 1. First open: a click in the sidebar on a conversation the page has never
//    drawn, after a reload and the store's start-up write, until the frame
//    after the rows change: 10,000 messages against 10. Goal ≤ 1.5×.
// 2. One change: a send in the open conversation, from the Enter key to the
//    DOM change (the store's write included), in the 10,000- and the
//    50,000-message workspace, against (the same send with 10 messages + one
//    bare setItem of the big entry's size, paced as the app's writes are).
//    Goal ≤ 1.3×.
// 3. Memory: what the web process holds with each workspace (PSS and private
//    memory) beyond what it holds with the small one, against the entry's
//    size. Goal ≤ 6×. Each host starts over a stored workspace, as a person's
//    start does. Measured twice, each time once every process's memory
//    has stopped moving: at rest after the load, with all hosts running (so
//    that they share the libraries alike), and after a person's use: one
//    open of the conversation not yet drawn, where there is one, and the
//    sends, whose garbage and the floor's own writes are let go first.
//
// The page's clock counts whole milliseconds in WebKit, and a send takes a
// few: a median of such samples moves in steps of a millisecond, a third of
// the whole. Each time is therefore the mean of its samples' middle 80 %
// (the highest and lowest tenth, a collector's pause among them, left out),
// which the rounding of each reading, falling anywhere within the
// millisecond, does not bias; the median is printed beside it.
//
// The opens are timed in hosts of their own, reloaded before each open,
// while the memory is read in hosts that are never reloaded, as a person's
// are not: a page reloaded just after a long conversation's first open,
// clicked through the driver, leaves the web process holding about as much
// again as the page held.
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { bareSetItemScript } from "../../ui/bench/bareSetItem.mjs";
import { HELPERS, workspace } from "../../ui/bench/conversationWorkspace.mjs";
import { Host } from "./driver.mjs";

const [driver, loadsArg, changesArg] = process.argv.slice(2);
const LOADS = Number(loadsArg ?? 15);
const CHANGES = Number(changesArg ?? 25);
const KEY = "murmurel.state.v4";

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
/** The mean of the middle 80 % of `values` (all of them when there are fewer than ten). */
const trimmedMean = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const cut = Math.floor(sorted.length / 10);
  const middle = sorted.slice(cut, sorted.length - cut);
  return middle.reduce((sum, value) => sum + value, 0) / middle.length;
};
const ms = (value) => value.toFixed(1).padStart(8);
const times = (value) => `${value.toFixed(2)}×`.padStart(7);

// Waits in the page until `condition` (an expression) holds, for up to a minute.
const until = (condition) => `
  for (let i = 0; i < 1200; i++) {
    if (${condition}) return true;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error("timed out waiting for: " + ${JSON.stringify(condition)});`;

const NEXT_FRAME = "await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));";
const channelNamed = (name) =>
  `[...document.querySelectorAll(".sidebar .channel-name")].find((e) => e.textContent === ${JSON.stringify(name)})`;
const SHOWN = `document.querySelector(".messages .message, .messages .conv-intro")`;

/** Reloads the page and waits until it shows the workspace and has settled. */
async function reload(host) {
  const loaded = host.nextLoad();
  await host.eval("setTimeout(() => location.reload(), 0); return true;");
  await loaded;
  await settled(host);
}

/** Waits until the page shows the workspace and the store's start-up write, made in slices after the first frame, is done. */
async function settled(host) {
  await host.eval(until(`document.readyState === "complete" && ${SHOWN}`));
  await host.eval(`${until('performance.getEntriesByName("murmurel:sliced-write").length > 0')}`);
  await host.eval(`${HELPERS}; ${NEXT_FRAME} ${NEXT_FRAME} return true;`);
}

/**
 * A host started over a profile whose entry holds `state`, as a person's
 * start finds it. A first host stores the entry and quits; the measured one
 * never runs the storing script, whose megabytes of source the web process
 * keeps after a reload (about twice the entry's size, measured). The text is
 * escaped to ASCII, which is also the form the store writes for this
 * workspace, so the store's start-up write finds it unchanged.
 */
async function hostWith(home, state) {
  const text = JSON.stringify(state).replace(/[^\x00-\x7f]/g, (unit) => `\\u${unit.charCodeAt(0).toString(16).padStart(4, "0")}`);
  const primer = await Host.start(driver, home);
  await primer.eval(`localStorage.setItem(${JSON.stringify(KEY)}, ${JSON.stringify(text)}); return true;`);
  await primer.quit();
  const host = await Host.start(driver, home);
  await settled(host);
  const stored = await host.eval(`return localStorage.getItem(${JSON.stringify(KEY)})?.length ?? 0;`);
  if (stored !== text.length) throw new Error(`the host started over ${stored} characters, not the ${text.length} stored`);
  return host;
}

/** A click on `name` in the sidebar until the frame after the conversation view changed. */
const openTimed = (name) => `
  const target = ${channelNamed(name)};
  if (!target) throw new Error("no conversation ${name}");
  return (await window.__measure(document.querySelector(".message-view"), () => target.click())).frame;`;

/** A send of `text` in the open conversation, Enter to the DOM change, then a bare setItem when `floor`. */
const sendTimed = (text, floor) => `
  const input = document.querySelector(".composer input");
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, ${JSON.stringify(text)});
  input.dispatchEvent(new Event("input", { bubbles: true }));
  ${NEXT_FRAME}
  const { script } = await window.__measure(document.querySelector(".message-view"), () =>
    input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true })));
  ${NEXT_FRAME}
  const write = ${floor ? `await ${bareSetItemScript(KEY, 1, false)}` : "0"};
  return { script, write, chars: localStorage.getItem(${JSON.stringify(KEY)}).length };`;

/** The host's web process: the descendant of `pid` named WebKitWebProcess. */
function webProcessOf(pid) {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(entry), { parent: Number(fields[1]), name: stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")) });
    } catch {
      // gone meanwhile
    }
  }
  const descends = (child) => {
    for (let at = parents.get(child)?.parent; at; at = parents.get(at)?.parent) if (at === pid) return true;
    return false;
  };
  for (const [child, { name }] of parents) if (name.startsWith("WebKitWebProces") && descends(child)) return child;
  throw new Error(`no web process under ${pid}`);
}

/**
 * PSS and private memory of each process, in MB, once the private memory of
 * none has moved by more than half a megabyte for a second (the engine
 * collects and hands back pages a while after the work that made them), or
 * after half a minute.
 */
async function settledMemory(pids) {
  let last = pids.map(memoryOf);
  for (let tries = 0; tries < 30; tries++) {
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const now = pids.map(memoryOf);
    if (now.every((memory, k) => Math.abs(memory.uss - last[k].uss) < 0.5)) return now;
    last = now;
  }
  return last;
}

/** PSS and private memory of a process, in MB. */
function memoryOf(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const kb = (field) => Number(new RegExp(`^${field}:\\s+(\\d+)`, "m").exec(rollup)?.[1] ?? 0);
  return { pss: kb("Pss") / 1024, uss: (kb("Private_Clean") + kb("Private_Dirty")) / 1024 };
}

/** In the page: the smallest step its clock takes, in ms. */
const CLOCK_STEP = `
  let step = Infinity;
  for (let i = 0; i < 20; i++) {
    const from = performance.now();
    let next = from;
    while (next === from) next = performance.now();
    step = Math.min(step, next - from);
  }
  return step;`;

async function main() {
  const home = mkdtempSync(join(tmpdir(), "murmurel-interface-bench-"));
  const cases = [
    { name: "10 messages", state: workspace(10, 0, 0, true), fresh: true },
    { name: "10,000 messages", state: workspace(10_000, 0, 0, true), fresh: true },
    { name: "50,000 messages, 200 conversations", state: workspace(10_000, 199, 40_000), fresh: false },
  ];
  const opening = cases.filter((c) => c.fresh);
  try {
    for (const [k, entry] of cases.entries()) {
      entry.host = await hostWith(join(home, String(k)), entry.state);
      entry.opens = [];
      entry.sends = [];
    }
    for (const [k, entry] of opening.entries()) entry.openHost = await hostWith(join(home, `open-${k}`), entry.state);
    const clockStep = await cases[0].host.eval(CLOCK_STEP);
    const webProcesses = cases.map((entry) => webProcessOf(entry.host.child.pid));
    for (const [k, memory] of (await settledMemory(webProcesses)).entries()) cases[k].restMemory = memory;
    // First opens: a reload, then the click; the hosts take turns.
    for (let i = 0; i < LOADS; i++) {
      for (const entry of opening) {
        await reload(entry.openHost);
        entry.opens.push(await entry.openHost.eval(openTimed("fresh")));
      }
    }
    // A person's use of the measured hosts: the conversation not drawn yet, opened once.
    for (const entry of opening) await entry.host.eval(openTimed("fresh"));
    // Sends in the conversation shown, each big case's followed by a bare setItem.
    for (let i = 0; i < CHANGES; i++) {
      for (const [k, entry] of cases.entries()) {
        entry.sends.push(await entry.host.eval(sendTimed(`bench send ${i}`, k > 0)));
      }
    }
    for (const [k, memory] of (await settledMemory(webProcesses)).entries()) cases[k].memory = memory;

    const [small, ...big] = cases;
    console.log(`== The real window: first open, one change and memory as the workspace grows (ms) ==`);
    console.log(`The page's clock steps by ${clockStep.toFixed(3)} ms: each time is the mean of the middle 80 % of its samples, the median beside it.`);
    console.log(`\nFirst open of a never-drawn conversation, click to the frame after (${LOADS} loads; goal ≤ 1.5×)`);
    console.log(`${"".padEnd(36)} ${"open".padStart(8)} ${"median".padStart(8)}   ratio`);
    const smallOpen = trimmedMean(small.opens);
    for (const entry of opening) {
      const open = trimmedMean(entry.opens);
      console.log(`${entry.name.padEnd(36)} ${ms(open)} ${ms(median(entry.opens))} ${times(open / smallOpen)}`);
    }
    console.log(`\nOne send, Enter to the DOM change with the write (${CHANGES} each; goal ≤ 1.3× the 10-message send + a bare setItem)`);
    console.log(`${"".padEnd(36)} ${"send".padStart(8)} ${"10-msg".padStart(8)} ${"setItem".padStart(8)}   ratio   (medians: send, 10-msg, setItem)`);
    const smallSends = small.sends.map((s) => s.script);
    const smallSend = trimmedMean(smallSends);
    for (const entry of big) {
      const sends = entry.sends.map((s) => s.script);
      const writes = entry.sends.map((s) => s.write);
      const [send, write] = [trimmedMean(sends), trimmedMean(writes)];
      console.log(
        `${entry.name.padEnd(36)} ${ms(send)} ${ms(smallSend)} ${ms(write)} ${times(send / (smallSend + write))}` +
          `   (${[sends, smallSends, writes].map((values) => median(values).toFixed(1)).join(", ")})`,
      );
    }
    const entryMb = (entry) => entry.sends.at(-1).chars / 1e6;
    for (const [field, when] of [
      ["restMemory", "at rest after the load"],
      ["memory", "after one open and the sends"],
    ]) {
      console.log(`\nThe web process's memory beyond the 10-message workspace's, ${when}, against the entry (MB; goal ≤ 6×)`);
      console.log(`${"".padEnd(36)} ${"entry".padStart(8)} ${"PSS".padStart(8)} ${"growth".padStart(8)}   ratio ${"USS".padStart(8)} ${"growth".padStart(8)}   ratio`);
      for (const entry of cases) {
        const [memory, base] = [entry[field], small[field]];
        const pss = memory.pss - base.pss;
        const uss = memory.uss - base.uss;
        const size = entryMb(entry);
        console.log(
          `${entry.name.padEnd(36)} ${size.toFixed(2).padStart(8)} ${ms(memory.pss)} ${ms(pss)} ${entry === small ? "".padStart(7) : times(pss / size)}` +
            ` ${ms(memory.uss)} ${ms(uss)} ${entry === small ? "" : times(uss / size)}`,
        );
      }
    }
    console.log("\nThe entry is counted at one byte a character, as WebKit holds it (Latin-1).");
  } finally {
    for (const entry of cases) {
      await entry.host?.quit({ settle: false });
      await entry.openHost?.quit({ settle: false });
    }
    rmSync(home, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
