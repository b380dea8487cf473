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

const encoder = new TextEncoder();
const decoder = new TextDecoder();
const HEX = "0123456789abcdef";

/**
 * Texts up to this many UTF-8 bytes are encoded into one buffer kept for the
 * purpose, so that making the Latin-1 form of each run of records leaves no
 * buffer of its own behind for the collector; a bigger text gets its own.
 */
const KEPT_BUFFER_BYTES = 1 << 20;
let keptBuffer = new Uint8Array(64 * 1024);

function bufferFor(bytes: number): Uint8Array {
  if (bytes > KEPT_BUFFER_BYTES) return new Uint8Array(bytes);
  if (keptBuffer.length < bytes) keptBuffer = new Uint8Array(Math.min(KEPT_BUFFER_BYTES, Math.max(bytes, 2 * keptBuffer.length)));
  return keptBuffer;
}

/**
 * `text`, holding `wide` code units beyond Latin-1, with each of those written
 * as \uXXXX, as a fresh 8-bit string. WebKit builds the UTF-8 decoder's output
 * in 8 bits whenever every character fits, while no string operation (slice,
 * concatenation, replace, JSON) turns a 16-bit string into an 8-bit one. So
 * the Latin-1 stretches between the escapes are encoded as UTF-8, the escapes
 * written as bytes beside them, and the whole decoded once: no 16-bit copy of
 * the text is made. Written by hand because no library escapes to Latin-1.
 */
export function latin1Form(text: string, wide: number): string {
  // Two bytes at most for a Latin-1 character; six for an escaped unit.
  const buffer = bufferFor(2 * text.length + 4 * wide);
  let written = 0;
  let from = 0;
  if (wide > 0) {
    EVERY_BEYOND_LATIN1.lastIndex = 0;
    let escaped = 0;
    for (let match = EVERY_BEYOND_LATIN1.exec(text); match; match = EVERY_BEYOND_LATIN1.exec(text)) {
      // More than counted would overrun the buffer, which a typed array ignores.
      if (++escaped > wide) throw new RangeError("the text holds more code units beyond Latin-1 than counted");
      written += encoder.encodeInto(text.slice(from, match.index), buffer.subarray(written)).written;
      const unit = text.charCodeAt(match.index);
      buffer[written++] = 0x5c; // backslash
      buffer[written++] = 0x75; // u
      for (let shift = 12; shift >= 0; shift -= 4) buffer[written++] = HEX.charCodeAt((unit >> shift) & 0xf);
      from = match.index + 1;
    }
  }
  written += encoder.encodeInto(from === 0 ? text : text.slice(from), buffer.subarray(written)).written;
  return decoder.decode(buffer.subarray(0, written));
}

/** A compact JSON text in the form the engine counts smallest; see `assembledStoredText`. */
export function encodeForStorage(json: string, counting: StorageCounting): string {
  if (counting === "utf16") return json;
  const wide = countBeyondLatin1(json, json.length / 5);
  return wide === 0 || escapingPays(wide, json.length) ? latin1Form(json, wide) : json;
}
