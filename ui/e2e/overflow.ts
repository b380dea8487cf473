// Page measurements for names that could widen their pane: which regions can
// be scrolled sideways, and which parts lie outside the pane that holds them.
import type { Page } from "playwright-core";

/** Every element the user could scroll sideways (the document included), with how far. */
export function sidewaysScrollers(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const found: string[] = [];
    const root = document.scrollingElement ?? document.documentElement;
    for (const element of [root, ...document.body.querySelectorAll("*")]) {
      const overflow = getComputedStyle(element).overflowX;
      const scrolls = element === root || overflow === "auto" || overflow === "scroll";
      const by = element.scrollWidth - element.clientWidth;
      if (scrolls && by > 0) found.push(`${element.className || element.tagName} by ${by} px`);
    }
    return found;
  });
}

/**
 * For each [part, pane] pair of selectors, every shown part must lie across
 * inside the nearest enclosing pane (within half a pixel); returns the ones
 * that do not, and the pairs with no part shown.
 */
export function placesOutside(page: Page, pairs: [part: string, pane: string][]): Promise<string[]> {
  return page.evaluate((pairs) => {
    const faults: string[] = [];
    for (const [part, pane] of pairs) {
      const parts = [...document.querySelectorAll(part)];
      if (parts.length === 0) faults.push(`${part}: none shown`);
      for (const element of parts) {
        const holder = element.closest(pane) ?? document.querySelector(pane);
        if (!holder) {
          faults.push(`${part}: no ${pane}`);
          continue;
        }
        const inner = element.getBoundingClientRect();
        const outer = holder.getBoundingClientRect();
        if (inner.left < outer.left - 0.5 || inner.right > outer.right + 0.5) {
          faults.push(
            `${part} spans ${Math.round(inner.left)}–${Math.round(inner.right)} in ${pane} ${Math.round(outer.left)}–${Math.round(outer.right)}`,
          );
        }
      }
    }
    return faults;
  }, pairs);
}
