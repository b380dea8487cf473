// The host's report on the storage under the page, run before the page's own
// scripts; the host puts its report (JSON) in place of the marked null.
(() => {
  "use strict";
  if (window.murmurelStorage) return;
  let report = /* @REPORT@ */ null;
  const listeners = new Set();
  Object.defineProperty(window, "__murmurelStorageReport", {
    value(next) {
      report = next;
      for (const listener of [...listeners]) listener();
    },
  });
  Object.defineProperty(window, "murmurelStorage", {
    value: Object.freeze({
      current: () => report,
      subscribe(listener) {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
    }),
    enumerable: true,
  });
})();
