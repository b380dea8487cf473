// The caches keyed by record identity (the stored text's pieces, the message
// list's model and entries) are right only while no record is changed after
// it is made. Development and test builds freeze every state the store takes,
// so a stray in-place edit throws where it is made instead of leaving a cache
// with wrong text; production builds leave the walk out.

const FREEZES_STATES = import.meta.env.DEV || import.meta.env.MODE === "test";

/**
 * `value` with every object and list in it frozen. A frozen object is not
 * walked again: everything this freezes is frozen whole, so the records a new
 * state shares with the one before cost nothing.
 */
export function deepFreeze<T>(value: T): T {
  // A stack rather than recursion: a stored state may nest deeper than the call stack allows.
  const pending: unknown[] = [value];
  while (pending.length > 0) {
    const item = pending.pop();
    if (typeof item !== "object" || item === null || Object.isFrozen(item)) continue;
    Object.freeze(item);
    for (const key of Object.keys(item)) pending.push((item as Record<string, unknown>)[key]);
  }
  return value;
}

/** `state` deep-frozen in development and test builds; as it is in production. */
export function frozenOutsideProduction<T>(state: T): T {
  return FREEZES_STATES ? deepFreeze(state) : state;
}
