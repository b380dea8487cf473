// Long work split into steps runs a slice at a time, so that no task holds
// the page for long: a slice stays well under the 50 ms that makes a task
// long, leaving the rest of a frame to input and drawing.

export const SLICE_MS = 8;

/**
 * Takes steps until they end (true) or `budgetMs` has gone by (false), and
 * at least `atLeast` steps either way, so that work of that size is done in
 * one go whatever the clock says.
 */
export function advance(steps: Iterator<unknown>, budgetMs = SLICE_MS, atLeast = 1): boolean {
  const until = performance.now() + budgetMs;
  let taken = 0;
  do {
    if (steps.next().done) return true;
  } while (++taken < atLeast || performance.now() < until);
  return false;
}
