// The floor of the store's write, shared by the benchmarks: one setItem of
// the entry's text as it stands, timed in the page.

/**
 * In the page: the median of `count` bare setItems of the entry under
 * `entryKey`. Each writes a text of the entry's size that differs from the
 * value held (the entry with a space before or after it, which parses the
 * same), since an engine may skip a write of the value it holds; and the
 * samples are paced a frame apart, as the app's writes are, since a burst of
 * writes costs more than the same writes one by one. The entry is put back
 * unless `putBack` is false, so that a single sample taken between the app's
 * own writes is the only write there, as theirs are. Self-contained, so that
 * a benchmark can send its text to a page.
 */
export async function bareSetItemInPage(entryKey, count, putBack) {
  const text = localStorage.getItem(entryKey);
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const times = [];
  for (let i = 0; i < count; i++) {
    if (i > 0) await nextFrame();
    const value = i % 2 === 0 ? `${text} ` : ` ${text}`;
    const t0 = performance.now();
    localStorage.setItem(entryKey, value);
    times.push(performance.now() - t0);
  }
  if (putBack) localStorage.setItem(entryKey, text);
  return times.sort((a, b) => a - b)[Math.floor(count / 2)];
}

/** The call of `bareSetItemInPage` as script text, for a page that has not got it. */
export function bareSetItemScript(key, samples = 9, restore = true) {
  return `(${bareSetItemInPage})(${JSON.stringify(key)}, ${samples}, ${restore})`;
}

/** `bareSetItemInPage` in a Playwright page. */
export function bareSetItem(page, key, samples = 9, restore = true) {
  return page.evaluate(bareSetItemScript(key, samples, restore));
}
