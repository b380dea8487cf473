// The stored form of the workspace's JSON text, chosen per engine by how the
// engine counts a string's size; see `storedText` in persistence.ts.
import type { StorageCounting } from "../platform/services";

/** The stored form of a compact JSON text; see `storedText`. */
export function encodeForStorage(json: string, counting: StorageCounting): string {
  if (counting === "utf16") return json;
  const wide = countBeyondLatin1(json, json.length / 5);
  if (wide === 0) return narrowed(json);
  // Escaped, each such code unit costs six bytes instead of the whole text
  // costing two per character: cheaper while 5 × wide < length.
  return 5 * wide < json.length ? narrowed(escapeBeyondLatin1(json)) : json;
}

/** Code units beyond Latin-1 in `text`, counted until there are `enough`. */
function countBeyondLatin1(text: string, enough: number): number {
  let count = 0;
  for (let i = 0; i < text.length && count < enough; i++) {
    if (text.charCodeAt(i) > 0xff) count += 1;
  }
  return count;
}

// Without the u flag the pattern matches UTF-16 code units, so a surrogate
// pair becomes two escapes, which JSON reads back as the same pair.
const BEYOND_LATIN1 = /[^\u0000-\u00ff]/g;

/** `text` with every code unit beyond Latin-1 written as \uXXXX. */
export function escapeBeyondLatin1(text: string): string {
  return text.replace(BEYOND_LATIN1, escapeCodeUnit);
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
