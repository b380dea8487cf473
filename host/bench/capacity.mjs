// Drives the real window (murmurel_driver's line protocol) to find the largest
// Latin-1 workspace that local storage keeps, before and after the stored text
// is rebuilt as an 8-bit string. Called by capacity.sh, which provides the
// display; prints the table.
//
//   node host/bench/capacity.mjs DRIVER [resolution]
//
// After: by bisection over whole runs, the largest workspace written through
// the page that is still there after two restarts and one more message sent
// through the composer after the second, that message found after a third
// start. Each step is bounded: the in-page limit of the engine is the upper
// bound, so a few runs suffice.
// Before: text read back from storage is held in 16 bits, and the app used to
// write its re-serialisation as it was; the largest such text the engine
// takes, measured in the page after a restart.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Host as DriverHost } from "./driver.mjs";

const KEY = "murmurel.state.v4";
// A separate entry, written small and read back after a restart: the app never
// rewrites it, so what the page reads is the engine's read-back form.
const READ_BACK_KEY = "murmurel.capacity.read-back";
const PHOTO_BYTES = 2_097_152;
const PHOTO_CHARS = "data:image/png;base64,".length + 4 * Math.ceil(PHOTO_BYTES / 3);

const [driver, resolutionArg] = process.argv.slice(2);
const resolution = Number(resolutionArg ?? 500);
const homes = [];
const Host = { start: (home) => DriverHost.start(driver, home) };

function freshHome() {
  const home = mkdtempSync(join(tmpdir(), "murmurel-capacity-"));
  homes.push(home);
  return home;
}

// In the page: the workspace the app stored at start, escaped to Latin-1 and
// grown with messages in #random (not the conversation shown at start) to
// `target` characters, the last one padded to the exact size; `text(n)` gives
// it with n characters of padding. `source` is the JSON to start from.
const GROWN_WORKSPACE = `
  const escape = (text) => text.replace(/[^\\x00-\\xff]/g, (u) => "\\\\u" + u.charCodeAt(0).toString(16).padStart(4, "0"));
  const narrowed = (text) => new TextDecoder().decode(new TextEncoder().encode(text));
  const grown = (source, target) => {
    const state = JSON.parse(source);
    const fill = (i) => ({ id: "m_fill_" + String(i).padStart(6, "0"), authorId: "u_odile",
      text: "Caf\\u00e9 cr\\u00e8me at four, the build is green ".repeat(3), ts: 1700000000000 + i * 60000 });
    const list = state.messages["channel:c_random"];
    const each = JSON.stringify(fill(0)).length + 1;
    const count = Math.max(0, Math.floor((target - escape(JSON.stringify(state)).length - 200) / each));
    for (let i = 0; i < count; i++) list.push(fill(i));
    list[list.length - 1].text = "\\u0000PAD\\u0000";
    const [head, tail] = escape(JSON.stringify(state)).split("\\\\u0000PAD\\\\u0000");
    return (n) => head + "x".repeat(n) + tail;
  };
  const fits = (text) => {
    try { localStorage.removeItem("${KEY}"); localStorage.setItem("${KEY}", text); return true; }
    catch { return false; }
  };
  // The largest length of text(n) that the engine takes, to the character.
  const largest = (text) => {
    let lo = -1, hi = 8 * 1024 * 1024;
    while (hi - lo > 1) { const mid = (lo + hi) >> 1; if (fits(text(mid))) lo = mid; else hi = mid; }
    return lo < 0 ? 0 : text(lo).length;
  };
`;

/** The engine's limits measured in the page: the app's 8-bit form, and re-serialised read-back text. */
async function pageLimits() {
  const home = freshHome();
  let host = await Host.start(home);
  const seedLength = await host.eval(`
    const text = localStorage.getItem("${KEY}");
    localStorage.setItem("${READ_BACK_KEY}", text);
    return text.length;`);
  await host.quit();
  host = await Host.start(home);
  const limits = await host.eval(`${GROWN_WORKSPACE}
    const readBack = localStorage.getItem("${READ_BACK_KEY}");
    localStorage.removeItem("${READ_BACK_KEY}");
    // What the app wrote after a restart before it rebuilt its text in 8 bits: JSON.stringify(JSON.parse(read-back)) as it came.
    const before = largest(grown(readBack, 2_000_000));
    const after = largest((n) => narrowed(grown(readBack, 4_000_000)(n)));
    return { before, after };`);
  await host.quit({ settle: false });
  return { seedLength, ...limits };
}

/**
 * One whole run at `target` characters: written through the page, two
 * restarts, one message sent through the composer, a third start that finds
 * it. Returns the entry's length after the message, or a reason it failed.
 */
async function survives(target) {
  const home = freshHome();
  const noticeShown = `document.querySelector(".save-failure-notice") !== null`;
  const message = `One more change at ${target}`;
  let host = await Host.start(home);
  try {
    const written = await host.eval(`${GROWN_WORKSPACE}
      const text = grown(localStorage.getItem("${KEY}"), ${target});
      const full = text(Math.max(0, ${target} - text(0).length));
      if (!fits(narrowed(full))) return 0;
      return localStorage.getItem("${KEY}").length;`);
    if (written !== target) return { ok: false, why: "refused when first written" };
    for (let start = 1; start <= 2; start++) {
      await host.quit();
      host = await Host.start(home);
      const { length, notice } = await host.eval(
        `return { length: localStorage.getItem("${KEY}")?.length ?? 0, notice: ${noticeShown} };`,
      );
      if (length !== target) return { ok: false, why: `entry of ${length} after restart ${start}` };
      if (notice) return { ok: false, why: `the write at restart ${start} was refused` };
    }
    // The one more change, typed into the composer of the conversation shown.
    const sent = await host.eval(`
      const input = document.querySelector(".composer input");
      if (!input) return "no composer";
      input.focus();
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, ${JSON.stringify(message)});
      input.dispatchEvent(new Event("input", { bubbles: true }));
      const send = document.querySelector(".composer .send-btn");
      for (let i = 0; i < 200 && send.disabled; i++) await new Promise((resolve) => setTimeout(resolve, 50));
      send.click();
      for (let i = 0; i < 200; i++) {
        if (${noticeShown}) return "refused";
        if (localStorage.getItem("${KEY}").includes(${JSON.stringify(message)})) return "saved";
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      return "never saved";`);
    if (sent !== "saved") return { ok: false, why: `the message after two restarts: ${sent}` };
    await host.quit();
    host = await Host.start(home);
    const found = await host.eval(`
      const text = localStorage.getItem("${KEY}");
      return { length: text.length, kept: text.includes(${JSON.stringify(message)}) && !(${noticeShown}) };`);
    return found.kept ? { ok: true, length: found.length } : { ok: false, why: "the message is gone after a restart" };
  } finally {
    await host.quit({ settle: false });
  }
}

const number = (n) => n.toLocaleString("en-US");
const log = (line) => console.log(line);

async function main() {
  const started = Date.now();
  const limits = await pageLimits();
  log(`in the page, after a restart: seed entry ${number(limits.seedLength)}; ` +
    `largest 16-bit re-serialised entry ${number(limits.before)}, 8-bit ${number(limits.after)}`);

  // Bisection over whole runs: hi never survives (the engine refuses it
  // outright), lo is walked down until a run survives.
  log("runs (written, 2 restarts, 1 more change, found after a third start):");
  let hi = limits.after + 1;
  let lo = limits.after - 2 * resolution;
  let best;
  for (let step = 2 * resolution; ; step *= 2) {
    const run = await survives(lo);
    log(`  ${number(lo)}: ${run.ok ? "survives" : run.why}`);
    if (run.ok) {
      best = { target: lo, length: run.length };
      break;
    }
    if (lo <= limits.seedLength) throw new Error("not even a small workspace survives");
    hi = lo;
    lo = Math.max(limits.seedLength, lo - step);
  }
  while (hi - lo > resolution) {
    const mid = Math.floor((lo + hi) / 2);
    const run = await survives(mid);
    log(`  ${number(mid)}: ${run.ok ? "survives" : run.why}`);
    if (run.ok) {
      lo = mid;
      best = { target: mid, length: run.length };
    } else {
      hi = mid;
    }
  }

  const photos = (chars) => (chars - limits.seedLength) / PHOTO_CHARS;
  const rows = [
    ["before: re-serialised read-back text (16-bit)", limits.before],
    ["after: written, 2 restarts, 1 more change", best.target],
  ];
  console.log(`== Largest Latin-1 workspace kept in the real window (resolution ${number(resolution)} characters) ==`);
  console.log(`a 2,097,152-byte photo is ${number(PHOTO_CHARS)} characters as a data URL; photos are counted beside the seed (${number(limits.seedLength)} characters)`);
  console.log(`${"".padEnd(48)} ${"characters".padStart(12)} ${"2 MB photos".padStart(12)}`);
  for (const [label, chars] of rows) {
    const p = photos(chars);
    console.log(`${label.padEnd(48)} ${number(chars).padStart(12)} ${`${Math.max(0, Math.floor(p))} (${p.toFixed(2)})`.padStart(12)}`);
  }
  console.log(`after: the entry with that change holds ${number(best.length)} characters; ` +
    `${number(hi)} ${hi > limits.after ? "is refused when first written" : "failed"}`);
  console.log(`engine's limit for an 8-bit entry, measured in the page: ${number(limits.after)} ` +
    `(${number(limits.after - best.length)} characters from the entry after the change)`);
  console.log(`ratio after/before: ${(best.target / limits.before).toFixed(2)} in characters; ` +
    `2 MB photos: ${Math.floor(photos(best.target))} against ${Math.max(0, Math.floor(photos(limits.before)))}`);
  log(`took ${Math.round((Date.now() - started) / 1000)} s`);
}

try {
  await main();
} catch (error) {
  console.error(`capacity: ${error.message}`);
  process.exitCode = 1;
} finally {
  for (const home of homes) rmSync(home, { recursive: true, force: true });
}
