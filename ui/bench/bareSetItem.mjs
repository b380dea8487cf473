// The floor of the store's write, shared by the benchmarks: one setItem of
// the entry's text as it stands, timed in the page.

/**
 * Median of `samples` bare setItems of the page's entry under `key`,
 * alternating with a one-space variant so that each write changes the value
 * (an engine may skip a write of the value it holds); the entry is put back
 * unless `restore` is false (the text then ends in a space, which parses the
 * same), so that a single sample taken between the app's own writes is the
 * only write there, as theirs are.
 */
export function bareSetItem(page, key, samples = 9, restore = true) {
  return page.evaluate(
    ([entryKey, count, putBack]) => {
      const text = localStorage.getItem(entryKey);
      const times = [];
      for (let i = 0; i < count; i++) {
        const value = i % 2 === 0 ? `${text} ` : text;
        const t0 = performance.now();
        localStorage.setItem(entryKey, value);
        times.push(performance.now() - t0);
      }
      if (putBack) localStorage.setItem(entryKey, text);
      return times.sort((a, b) => a - b)[Math.floor(count / 2)];
    },
    [key, samples, restore],
  );
}
