// Drives the real window (murmurel_driver's line protocol) to time a
// write_file call from the page against its floor measured in the same run:
// JSON.stringify of the same document in the page plus a plain write of the
// same bytes from this process. Called by export.sh, which provides the
// display; prints the table.
//
//   node host/bench/export.mjs DRIVER [runs] [runs of the 100 MiB text]
//
// The call is timed the way the interface saves an export once the save
// dialog has answered: the well-formedness check of host.ts, then
// write_file, until its reply. Two cases: the export of the largest
// workspace (about 5.2 M characters of state, written as JSON indented by two
// spaces) and a 100 MiB text made of that export repeated; each written to a
// new file and over an existing one (which the host replaces through a
// temporary file flushed to the disk).
import { mkdtempSync, readFileSync, rmSync, statSync, unlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Host } from "./driver.mjs";

const [driver, runsArg, bigRunsArg] = process.argv.slice(2);
const runs = Number(runsArg ?? 5);
const bigRuns = Number(bigRunsArg ?? 3);
const STATE_CHARS = 5_200_000;
const BIG_CHARS = 100 * 1024 * 1024;

// In the page: window.__bench.text, the export text of a generated workspace
// of about STATE_CHARS characters of state (messages with accents, dashes and
// emoji, so the text is held in 16 bits as a real one often is), and
// window.__bench.document, the object it was written from.
const BUILD_EXPORT = `
  const users = Array.from({ length: 200 }, (_, i) => ({ id: "u_gen" + i, name: "person" + i,
    displayName: "Person " + i, title: "Title " + i, avatarColor: "#36c5f0", avatar: null, status: "active" }));
  const channels = Array.from({ length: 40 }, (_, i) => ({ id: "c_gen" + i, name: "channel-" + i,
    topic: "", isPrivate: i % 9 === 0, memberIds: ["u_gen0"] }));
  const state = { workspace: { name: "Large Co" }, currentUserId: "u_gen0", users, channels, dmGroups: [], messages: {} };
  const text = (i) => "Caf\\u00e9 cr\\u00e8me at four \\u2014 the build is green \\ud83d\\ude80 #" + i + " \\"quoted\\"\\n";
  let length = JSON.stringify(state).length;
  for (let i = 0; length < ${STATE_CHARS}; i++) {
    const message = { id: "m_gen" + i, authorId: users[i % users.length].id, text: text(i), ts: 1700000000000 + i * 60000 };
    (state.messages["channel:" + channels[i % channels.length].id] ??= []).push(message);
    length += JSON.stringify(message).length + 1;
  }
  const document = { app: "murmurel", version: 4, exportedAt: new Date(0).toISOString(), state };
  window.__bench = { document, text: JSON.stringify(document, null, 2), stateChars: JSON.stringify(state).length };
  return { stateChars: window.__bench.stateChars, chars: window.__bench.text.length };`;

const MAKE_BIG = `
  const unit = window.__bench.text;
  window.__bench.big = unit.repeat(Math.ceil(${BIG_CHARS} / unit.length)).slice(0, ${BIG_CHARS});
  return window.__bench.big.length;`;

// One timed call in the page: { floor, call, bytes, head, tail } in milliseconds.
// host.ts checks each string for lone surrogates before it calls the host.
const timedCall = (which, floorExpression, path) => `
  const text = window.__bench.${which};
  const wellFormed = (s) => typeof s.isWellFormed === "function" ? s.isWellFormed() : !/\\p{Cs}/u.test(s);
  let start = performance.now();
  const floorText = ${floorExpression};
  const floor = performance.now() - start;
  if (floorText.length < text.length) throw new Error("the floor wrote less than the call");
  start = performance.now();
  if (!wellFormed(text) || !wellFormed(${JSON.stringify(path)})) throw new Error("ill-formed");
  await window.murmurelHost.invoke("write_file", { path: ${JSON.stringify(path)}, contents: text });
  const call = performance.now() - start;
  return { floor, call, head: text.slice(0, 40), tail: text.slice(-40) };`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (value) => value.toFixed(0).padStart(7);

async function measure(host, folder, which, floorExpression, mode, count) {
  const path = join(folder, `${which}-${mode}.json`);
  const plainPath = join(folder, `${which}-${mode}-plain.json`);
  const rows = [];
  for (let run = 0; run < count; run++) {
    for (const file of [path, plainPath]) {
      if (mode === "new") rmSync(file, { force: true });
    }
    const page = await host.eval(timedCall(which, floorExpression, path));
    const bytes = readFileSync(path);
    const written = bytes.toString("utf8");
    if (!written.startsWith(page.head) || !written.endsWith(page.tail)) throw new Error(`${path} does not hold the text`);
    // The plain write: the same bytes, one writeFileSync (open, write, close).
    const start = performance.now();
    writeFileSync(plainPath, bytes);
    const plain = performance.now() - start;
    rows.push({ ...page, plain, size: statSync(path).size });
    if (mode === "new") unlinkSync(path);
  }
  return rows;
}

function report(label, rows) {
  const floor = median(rows.map((r) => r.floor));
  const plain = median(rows.map((r) => r.plain));
  const call = median(rows.map((r) => r.call));
  const ratios = rows.map((r) => r.call / (r.floor + r.plain));
  console.log(
    `${label.padEnd(52)} ${ms(floor)} ${ms(plain)} ${ms(call)}   ${median(ratios).toFixed(2)} ` +
      `(${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)})`,
  );
}

async function main() {
  const home = mkdtempSync(join(tmpdir(), "murmurel-export-bench-"));
  const host = await Host.start(driver, join(home, "host"));
  try {
    const built = await host.eval(BUILD_EXPORT);
    const size = (await host.eval(MAKE_BIG)) && (await host.eval("return new Blob([window.__bench.text]).size;"));
    console.log(`== write_file from the page's call to its reply, against JSON.stringify + a plain write (ms, medians) ==`);
    console.log(`export: ${built.stateChars.toLocaleString("en-US")} characters of state, ` +
      `${built.chars.toLocaleString("en-US")} characters of text, ${size.toLocaleString("en-US")} bytes; ` +
      `big text: ${BIG_CHARS.toLocaleString("en-US")} characters of it repeated`);
    console.log(`${"".padEnd(52)} ${"stringify".padStart(7)} ${"write".padStart(7)} ${"call".padStart(7)}   call/(stringify+write) (min-max)`);
    // One untimed call first, so no case pays for the first use of the path.
    await host.eval(timedCall("text", "JSON.stringify(window.__bench.document, null, 2)", join(home, "warm-up.json")));
    for (const mode of ["new", "replace"]) {
      const exportRows = await measure(host, home, "text", "JSON.stringify(window.__bench.document, null, 2)", mode, runs);
      report(`export of the largest workspace, ${mode === "new" ? "new file" : "replacing"} (${runs} runs)`, exportRows);
    }
    for (const mode of ["new", "replace"]) {
      if (bigRuns === 0) break;
      const bigRows = await measure(host, home, "big", "JSON.stringify(text)", mode, bigRuns);
      report(`100 MiB text, ${mode === "new" ? "new file" : "replacing"} (${bigRuns} runs)`, bigRows);
    }
    console.log("goal: call/(stringify+write) <= 1.50 for the export");
  } finally {
    await host.quit({ settle: false });
    rmSync(home, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
