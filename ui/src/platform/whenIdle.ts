// Work that can wait until the page has drawn: it runs after the next frame
// and the tasks queued behind it, in the engine's next idle period where the
// engine has idle callbacks (Chromium; WebKit may not), else at once.

/** The longest an idle task waits on a page that never falls idle. */
const IDLE_TIMEOUT_MS = 1_000;

export function whenIdle(task: () => void): void {
  const inIdlePeriod = () => {
    if (typeof requestIdleCallback === "function") requestIdleCallback(() => task(), { timeout: IDLE_TIMEOUT_MS });
    else task();
  };
  // An idle period can come before the tasks that follow a frame (and ahead
  // of the first frame's own follow-up work), so the wait starts only then.
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => setTimeout(inIdlePeriod, 0));
  else setTimeout(inIdlePeriod, 0);
}
