// Work that can wait until the page has drawn: the engine's idle callback
// where there is one (Chromium), else a task after the next frame (WebKit
// without idle callbacks), else a plain task.

/** The longest an idle task waits on a page that never falls idle. */
const IDLE_TIMEOUT_MS = 1_000;

export function whenIdle(task: () => void): void {
  if (typeof requestIdleCallback === "function") requestIdleCallback(() => task(), { timeout: IDLE_TIMEOUT_MS });
  else if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => setTimeout(task, 0));
  else setTimeout(task, 0);
}
