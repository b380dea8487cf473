// Text in the form WebKit counts smallest. WebKit charges a stored string one
// byte per character when it is held in 8 bits, which it can be only when
// every character is Latin-1, and two bytes per character otherwise; Chromium
// and Firefox charge two bytes per UTF-16 code unit whatever the text.
import type { StorageCounting } from "../platform/services";

// Without the u flag these match UTF-16 code units, so a surrogate pair counts
// and escapes as two units, which JSON reads back as the same pair.
// eslint-disable-next-line no-control-regex -- the Latin-1 range starts at U+0000 on purpose
const BEYOND_LATIN1 = /[^\u0000-\u00ff]/;
// eslint-disable-next-line no-control-regex -- the Latin-1 range starts at U+0000 on purpose
const EVERY_BEYOND_LATIN1 = /[^\u0000-\u00ff]/g;

/** Code units beyond Latin-1 in `text`, counted until there are `enough`. */
export function countBeyondLatin1(text: string, enough = Infinity): number {
  // Most text has none: the engine's own scan says so faster than a loop.
  if (!BEYOND_LATIN1.test(text)) return 0;
  let count = 0;
  for (let i = 0; i < text.length && count < enough; i++) {
    if (text.charCodeAt(i) > 0xff) count += 1;
  }
  return count;
}

/**
 * Whether a JSON text of `length` code units, `wide` of them beyond Latin-1,
 * costs WebKit less escaped: each such unit then takes six bytes (\uXXXX)
 * instead of the whole text taking two per character, which pays while fewer
 * than one unit in five needs it (an emoji among Latin text, not Cyrillic or
 * CJK text).
 */
export function escapingPays(wide: number, length: number): boolean {
  return 5 * wide < length;
}

/** `text` with every code unit beyond Latin-1 written as \uXXXX. */
export function escapeBeyondLatin1(text: string): string {
  return text.replace(EVERY_BEYOND_LATIN1, escapeCodeUnit);
}

function escapeCodeUnit(unit: string): string {
  return `\\u${unit.charCodeAt(0).toString(16).padStart(4, "0")}`;
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

/**
 * The same Latin-1 text as a fresh string from the engine's UTF-8 decoder,
 * which WebKit builds in 8 bits whenever every character fits. Measured in
 * WebKitGTK: no string operation (slice, concatenation, replace, JSON) turns
 * a 16-bit string into an 8-bit one; this round trip does, at about 10 ms per
 * million characters.
 */
export function narrowed(latin1Text: string): string {
  return decoder.decode(encoder.encode(latin1Text));
}

/** A compact JSON text in the form the engine counts smallest; see `assembledStoredText`. */
export function encodeForStorage(json: string, counting: StorageCounting): string {
  if (counting === "utf16") return json;
  const wide = countBeyondLatin1(json, json.length / 5);
  if (wide === 0) return narrowed(json);
  return escapingPays(wide, json.length) ? narrowed(escapeBeyondLatin1(json)) : json;
}
