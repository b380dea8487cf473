// Pictures come only from data URLs the user chose; anything else (a web
// address, a file path) is never handed to an <img>, so nothing is fetched.

/** True only for a text starting "data:image/" (scheme and type compared case-insensitively). */
export function isImageDataUrl(value: unknown): value is string {
  return typeof value === "string" && /^data:image\//i.test(value);
}
