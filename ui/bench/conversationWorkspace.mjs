// The conversation benchmarks' workspaces and in-page timers, shared by the
// browser benchmark (conversation-bench.mjs) and the real window's
// (host/bench/interface.mjs).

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

/**
 * n messages of conversation `tag`, about 40 a day up to now, every seventh
 * with a reaction. Short, so that 50,000 of them stay within Chromium's
 * storage room (about 5.2 million characters once the text holds an emoji).
 */
function conversation(n, tag = "b") {
  const now = Date.now();
  const step = DAY / 40;
  return Array.from({ length: n }, (_, i) => {
    const m = {
      id: `${tag}${i}`,
      authorId: USERS[i % USERS.length].id,
      text: `Message ${i}: ${"lorem ipsum ".repeat(1 + (i % 2))}`.trim(),
      ts: now - (n - i) * step,
    };
    if (i % 7 === 0) m.reactions = { "\u{1F44D}": ["u_bob"] };
    return m;
  });
}

const channel = (id, name) => ({ id, name, topic: "", isPrivate: false, memberIds: USERS.map((u) => u.id) });

/**
 * A workspace whose first channel, the one selected at start, holds `selected`
 * messages, followed by `others` channels sharing `rest` messages, and a
 * three-message channel "small" to select from; with `fresh`, also a channel
 * "fresh" of `selected` messages that nothing opens at start.
 */
export function workspace(selected, others = 0, rest = 0, fresh = false) {
  const channels = [channel("c_big", "big"), channel("c_small", "small")];
  const messages = { "channel:c_big": conversation(selected), "channel:c_small": conversation(3, "s") };
  if (fresh) {
    channels.push(channel("c_fresh", "fresh"));
    messages["channel:c_fresh"] = conversation(selected, "f");
  }
  for (let k = 0; k < others; k++) {
    channels.push(channel(`c_${k}`, `topic-${k}`));
    const share = Math.floor(rest / others) + (k < rest % others ? 1 : 0);
    messages[`channel:c_${k}`] = conversation(share, `c${k}_`);
  }
  return { workspace: { name: "Bench", logo: null }, users: USERS, channels, dmGroups: [], currentUserId: "u_ann", messages };
}

// In-page helpers, installed before every page load.
//  __drawn: resolves with the time since navigation at the frame after the
//    selected conversation's newest row (or its intro) is first in the document;
//    __frameAt is then the start of that frame.
//  __longTasks: the page's tasks over 50 ms (Chromium's long task entries).
//  __startWriteDone: resolves with the time the store's start-up write of the
//    workspace it read is done (its "murmurel:sliced-write" mark).
//  __measure(root, act): runs act, resolves with the time to the first DOM
//    change under root and to the frame after it.
export const HELPERS = `
window.__drawn = new Promise((resolve) => {
  const done = () => {
    const rows = document.querySelectorAll(".messages .message");
    const last = rows[rows.length - 1];
    if (!last && !document.querySelector(".messages .conv-intro")) return false;
    const box = document.querySelector(".messages");
    if (last && box && last.getBoundingClientRect().bottom > box.getBoundingClientRect().bottom + 1) return false;
    requestAnimationFrame((frame) => {
      window.__frameAt = frame;
      setTimeout(() => resolve(performance.now()), 0);
    });
    return true;
  };
  const observer = new MutationObserver(() => { if (done()) observer.disconnect(); });
  observer.observe(document, { childList: true, subtree: true });
});
window.__longTasks = [];
new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries())).observe({ type: "longtask" });
window.__startWriteDone = new Promise((resolve) => {
  new PerformanceObserver((list, observer) => {
    const mark = list.getEntriesByName("murmurel:sliced-write")[0];
    if (!mark) return;
    observer.disconnect();
    resolve(mark.startTime);
  }).observe({ type: "mark", buffered: true });
});
window.__measure = (root, act) => new Promise((resolve) => {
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
