// While a dialog is shown, everything in the document body beside its layer
// is inert: out of the focus order, the pointer's reach and the accessibility
// tree of every engine. Dialogs may be stacked; only the topmost stays live.

interface Layer {
  /** Opening order: a dialog opened inside another comes after it. */
  order: number;
  element: HTMLElement;
}

const layers: Layer[] = [];
/** Elements made inert here; others that were inert already are left alone. */
const madeInert = new Set<Element>();

function apply(): void {
  const top = layers.reduce<Layer | undefined>((found, layer) => (!found || layer.order > found.order ? layer : found), undefined);
  const outside = new Set<Element>();
  if (top) {
    for (const child of Array.from(document.body.children)) if (child !== top.element) outside.add(child);
  }
  for (const element of madeInert) {
    if (outside.has(element)) continue;
    element.removeAttribute("inert");
    madeInert.delete(element);
  }
  for (const element of outside) {
    if (madeInert.has(element) || element.hasAttribute("inert")) continue;
    element.setAttribute("inert", "");
    madeInert.add(element);
  }
}

/**
 * Makes every child of the body other than `element` (a dialog's layer,
 * itself a child of the body) inert until the returned function is called,
 * unless a dialog opened later is shown above it.
 */
export function inertOutside(element: HTMLElement, order: number): () => void {
  const layer = { order, element };
  layers.push(layer);
  apply();
  return () => {
    layers.splice(layers.indexOf(layer), 1);
    apply();
  };
}
