// Conversation view benchmark: how long a conversation of 10, 1,000 and 10,000
// messages takes to show, and the cost of one send and one reaction in it.
// Runs the built interface (ui/dist: `npm run build` first) in Chromium.
//
//   node bench/conversation-bench.mjs [--runs 15] [--sizes 10,1000,10000]
//
// "script" is the time from the input event to the DOM change (store update,
// persistence, render, commit and the forced layout of the scroll-to-end);
// "frame" runs on to the next animation frame after it, so it also counts
// style, layout and paint. Send and reaction are measured twice: as the user
// gets them, and with the store's write of the whole workspace stubbed out in
// the page, which shows what the view itself costs.
import { chromium } from "playwright-core";
import { preview } from "vite";

const args = new Map(
  process.argv.slice(2).reduce((pairs, arg, i, all) => (arg.startsWith("--") ? [...pairs, [arg.slice(2), all[i + 1]]] : pairs), []),
);
const RUNS = Number(args.get("runs") ?? 15);
const SIZES = (args.get("sizes") ?? "10,1000,10000").split(",").map(Number);
const CHROMIUM = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";

const DAY = 86_400_000;
const USERS = ["u_ann", "u_bob", "u_cy", "u_dee"].map((id, i) => ({
  id,
  name: id.slice(2),
  displayName: ["Ann Lee", "Bob Roy", "Cy Dunn", "Dee Fox"][i],
  title: "",
  avatarColor: ["#e01e5a", "#36c5f0", "#2eb67d", "#ecb22e"][i],
  avatar: null,
  status: "active",
}));

/** n messages, about 40 a day up to now, every seventh with a reaction. */
function conversation(n) {
  const now = Date.now();
  const step = DAY / 40;
  return Array.from({ length: n }, (_, i) => {
    const m = {
      id: `m_bench_${i}`,
      authorId: USERS[i % USERS.length].id,
      text: `Message ${i}: ${"lorem ipsum dolor sit amet ".repeat(1 + (i % 4))}`.trim(),
      ts: now - (n - i) * step,
    };
    if (i % 7 === 0) m.reactions = { "\u{1F44D}": ["u_bob"] };
    return m;
  });
}

function state(n) {
  return {
    workspace: { name: "Bench", logo: null },
    users: USERS,
    channels: [
      { id: "c_big", name: "big", topic: "", isPrivate: false, memberIds: USERS.map((u) => u.id) },
      { id: "c_small", name: "small", topic: "", isPrivate: false, memberIds: ["u_ann"] },
    ],
    dmGroups: [],
    currentUserId: "u_ann",
    messages: { "channel:c_big": conversation(n), "channel:c_small": conversation(3) },
  };
}

// In-page helper: runs `act`, resolves with the time to the first DOM change
// in `root` and to the animation frame after it.
const MEASURE = `window.__measure = (root, act) => new Promise((resolve) => {
  let script = 0;
  const observer = new MutationObserver(() => {
    if (script) return;
    script = performance.now() - t0;
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => resolve({ script, frame: performance.now() - t0 }), 0));
  });
  observer.observe(root, { childList: true, subtree: true, characterData: true, attributes: true });
  const t0 = performance.now();
  act();
});`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function measureSize(browser, url, n) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const text = JSON.stringify(state(n));
  await context.addInitScript(`localStorage.setItem("murmurel.state.v4", ${JSON.stringify(text)}); ${MEASURE}`);
  const page = await context.newPage();

  // Cold start: navigation until every row is drawn.
  const loads = [];
  for (let i = 0; i < 3; i++) {
    await page.goto(url);
    await page.waitForFunction((count) => document.querySelectorAll(".message").length === count, n, { timeout: 120_000 });
    loads.push(await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now()), 0)))));
  }

  // Selecting the conversation from another one.
  const switches = [];
  for (let i = 0; i < Math.min(RUNS, 7); i++) {
    await page.locator(".sidebar .channel-name", { hasText: /^small$/ }).click();
    await page.waitForFunction(() => document.querySelectorAll(".message").length === 3);
    switches.push(
      await page.evaluate(() => {
        const target = [...document.querySelectorAll(".sidebar .channel-name")].find((e) => e.textContent === "big");
        return window.__measure(document.querySelector(".messages"), () => target.click());
      }),
    );
  }

  // One send (Enter in the composer with text in it) and one reaction (a
  // click on the chip of a message near the end), each RUNS times.
  async function sendAndReact() {
    const sends = [];
    for (let i = 0; i < RUNS; i++) {
      await page.locator(".composer input").fill(`bench send ${i}`);
      sends.push(
        await page.evaluate(() => {
          const input = document.querySelector(".composer input");
          return window.__measure(document.querySelector(".messages"), () =>
            input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true })),
          );
        }),
      );
    }
    const reactions = [];
    const chipIndex = n - 1 - ((n - 1) % 7);
    for (let i = 0; i < RUNS; i++) {
      reactions.push(
        await page.evaluate((id) => {
          const rows = document.querySelectorAll(".message");
          const row = [...rows].find((r) => r.textContent.includes(`Message ${id}:`));
          const chip = row?.querySelector(".reaction");
          if (!chip) throw new Error(`no chip on message ${id}`);
          return window.__measure(document.querySelector(".messages"), () => chip.click());
        }, chipIndex),
      );
    }
    return { sends, reactions };
  }

  // What the store's write of the whole workspace after each change costs, for comparison.
  const persist = await page.evaluate(() => {
    const key = "murmurel.state.v4";
    const stateNow = JSON.parse(localStorage.getItem(key));
    const times = [];
    for (let i = 0; i < 9; i++) {
      const t0 = performance.now();
      localStorage.setItem(key, JSON.stringify(stateNow));
      times.push(performance.now() - t0);
    }
    return times.sort((a, b) => a - b)[4];
  });

  const withWrite = await sendAndReact();
  // The same with the store's write of the whole workspace left out, to show
  // what the view itself costs.
  await page.evaluate(() => {
    const stringify = JSON.stringify;
    JSON.stringify = (value, ...rest) =>
      value && typeof value === "object" && "messages" in value && "users" in value ? "{}" : stringify(value, ...rest);
    Storage.prototype.setItem = () => {};
  });
  const viewOnly = await sendAndReact();

  await context.close();
  return {
    n,
    load: median(loads),
    switch: median(switches.map((s) => s.frame)),
    sendScript: median(withWrite.sends.map((s) => s.script)),
    sendFrame: median(withWrite.sends.map((s) => s.frame)),
    reactScript: median(withWrite.reactions.map((s) => s.script)),
    reactFrame: median(withWrite.reactions.map((s) => s.frame)),
    viewSend: median(viewOnly.sends.map((s) => s.script)),
    viewSendFrame: median(viewOnly.sends.map((s) => s.frame)),
    viewReact: median(viewOnly.reactions.map((s) => s.script)),
    viewReactFrame: median(viewOnly.reactions.map((s) => s.frame)),
    persist,
  };
}

const server = await preview({ root: process.cwd(), configFile: false, logLevel: "silent", preview: { host: "127.0.0.1", port: 0 } });
const url = `http://127.0.0.1:${server.httpServer.address().port}`;
const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ["--no-sandbox", "--disable-gpu"] });
try {
  const results = [];
  for (const n of SIZES) results.push(await measureSize(browser, url, n));
  const base = results[0];
  const ms = (v) => v.toFixed(1).padStart(8);
  const ratio = (v, b) => `${(v / b).toFixed(2)}×`.padStart(8);
  const line = (cells) => console.log(cells.join(" │"));
  console.log(`Conversation view benchmark: medians of ${RUNS} runs, in ms; ratios against ${base.n} messages.\n`);
  console.log("Showing a conversation");
  line(["messages", " cold load", "   select"]);
  for (const r of results) line([String(r.n).padStart(8), `${ms(r.load)}  `, ms(r.switch)]);
  const table = (title, rows) => {
    console.log(`\n${title}`);
    line(["messages", "  send script   ratio", "   frame", " reaction script   ratio", "   frame", " one write"]);
    for (const r of results) {
      const [send, sendFrame, react, reactFrame] = rows(r);
      const [baseSend, , baseReact] = rows(base);
      line([
        String(r.n).padStart(8),
        `${ms(send)}     ${ratio(send, baseSend)}`,
        ms(sendFrame),
        `${ms(react)}         ${ratio(react, baseReact)}`,
        ms(reactFrame),
        `${ms(r.persist)}  `,
      ]);
    }
  };
  table("Send and reaction, as the user gets them (the store writes the whole workspace on every change)", (r) => [
    r.sendScript,
    r.sendFrame,
    r.reactScript,
    r.reactFrame,
  ]);
  table("Send and reaction in the view alone (the workspace write left out)", (r) => [
    r.viewSend,
    r.viewSendFrame,
    r.viewReact,
    r.viewReactFrame,
  ]);
  console.log("\ncold load: navigation until every row is drawn; select: a click in the sidebar until the frame after the rows change.");
  console.log("script: the input event until its DOM change (store, render, commit, scroll-to-end layout); frame: until the next");
  console.log("animation frame after it. one write: JSON text of the whole workspace stored under its key, as after every change.");
} finally {
  await browser.close();
  await server.close();
}
