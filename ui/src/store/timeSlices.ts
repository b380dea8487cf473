// Long work split into steps runs a slice at a time, so that no task holds
// the page for long: a slice stays well under the 50 ms that makes a task
// long, leaving the rest of a frame to input and drawing.

export const SLICE_MS = 8;

/** Takes steps until they end (true) or `budgetMs` has gone by (false); at least one step either way. */
export function advance(steps: Iterator<unknown>, budgetMs = SLICE_MS): boolean {
  const until = performance.now() + budgetMs;
  do {
    if (steps.next().done) return true;
  } while (performance.now() < until);
  return false;
}
