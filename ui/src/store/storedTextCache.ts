// The stored text of the workspace, assembled from pieces kept per record.
//
// The reducer copies only the path to what it changes, so after a change
// nearly every record, message list and member of the state is the same
// object as before. The JSON text of each such object is kept here by
// identity; a write serialises only the new objects and joins the kept texts
// of the rest. The result is exactly `storedText`'s: JSON.stringify's compact
// text, in the form the engine counts smallest.
//
// Kept texts are only right for objects that are never mutated, which holds
// for everything the reducer makes and everything JSON parsing makes.
import type { StorageCounting } from "../platform/services";
import type { WorkspaceState } from "./model";
import { encodeForStorage, escapeBeyondLatin1, narrowed } from "./storageEncoding";

/** The JSON text of one value, with what the engine's encoding needs to know of it. */
interface Piece {
  readonly text: string;
  /** Code units beyond Latin-1 in `text`. */
  readonly wide: number;
  /** Containers: the pieces `text` joins; leaves have none. */
  readonly parts?: readonly Piece[];
  readonly join?: (texts: string[]) => string;
  /** `text` with every code unit beyond Latin-1 escaped, as an 8-bit string; made when first needed. */
  latin1?: string;
}

/** How a value at one place in the state is split into pieces. */
type Shape = (value: unknown) => Piece | undefined;

const pieces = new WeakMap<object, Piece>();

/** Something JSON.stringify treats in its own way (toJSON, functions): the whole state is serialised plainly. */
class Unusual extends Error {}

const NULL_PIECE: Piece = { text: "null", wide: 0 };

function countBeyondLatin1(text: string): number {
  let count = 0;
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) > 0xff) count += 1;
  return count;
}

function textPiece(text: string): Piece {
  return { text, wide: countBeyondLatin1(text) };
}

function rejectUnusual(value: object): void {
  if (typeof (value as { toJSON?: unknown }).toJSON === "function") throw new Unusual();
}

/** A value serialised whole; an object's text is kept. Undefined for what JSON leaves out (undefined, symbols). */
function leaf(value: unknown): Piece | undefined {
  if (typeof value === "function" || typeof value === "bigint") throw new Unusual();
  if (typeof value !== "object" || value === null) {
    const text = JSON.stringify(value) as string | undefined;
    return text === undefined ? undefined : textPiece(text);
  }
  const kept = pieces.get(value);
  if (kept) return kept;
  rejectUnusual(value);
  const piece = textPiece(JSON.stringify(value));
  pieces.set(value, piece);
  return piece;
}

function isPlainContainer(value: unknown): value is Record<string, unknown> | unknown[] {
  if (typeof value !== "object" || value === null) return false;
  if (Array.isArray(value)) return true;
  const prototype: unknown = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
}

const joinArray = (texts: string[]) => `[${texts.join(",")}]`;
const joinObject = (texts: string[]) => `{${texts.join(",")}}`;
const joinMember = ([key, value]: string[]) => `${key}:${value}`;

function container(parts: Piece[], join: (texts: string[]) => string): Piece {
  let wide = 0;
  const texts = new Array<string>(parts.length);
  for (let i = 0; i < parts.length; i++) {
    texts[i] = parts[i].text;
    wide += parts[i].wide;
  }
  return { text: join(texts), wide, parts, join };
}

/**
 * An array or plain object whose text joins the pieces of its elements or
 * members, each split as `shapeOf(key)` says; anything else is a leaf.
 */
function collection(shapeOf: (key: string) => Shape): Shape {
  return (value) => {
    if (!isPlainContainer(value)) return leaf(value);
    const kept = pieces.get(value);
    if (kept) return kept;
    rejectUnusual(value);
    let piece: Piece;
    if (Array.isArray(value)) {
      const shape = shapeOf("");
      // Holes and values JSON leaves out are written as null in an array.
      const parts = Array.from({ length: value.length }, (_, i) => shape(value[i]) ?? NULL_PIECE);
      piece = container(parts, joinArray);
    } else {
      // Object.keys gives JSON.stringify's order: integer-like keys first.
      const parts: Piece[] = [];
      for (const key of Object.keys(value)) {
        const member = shapeOf(key)(value[key]);
        if (member) parts.push(container([textPiece(JSON.stringify(key)), member], joinMember));
      }
      piece = container(parts, joinObject);
    }
    pieces.set(value, piece);
    return piece;
  };
}

const records = collection(() => leaf);
const messageLists = collection(() => records);
/** The state: its message lists kept per list and per message, its other lists per record. */
const stateShape = collection((key) => (key === "messages" ? messageLists : records));

function latin1Of(piece: Piece): string {
  if (piece.latin1 === undefined) {
    piece.latin1 =
      piece.parts && piece.join
        ? piece.join(piece.parts.map(latin1Of))
        : narrowed(piece.wide > 0 ? escapeBeyondLatin1(piece.text) : piece.text);
  }
  return piece.latin1;
}

/** `storedText(state, counting)`, serialising only the objects not met in an earlier call. */
export function assembledStoredText(state: WorkspaceState, counting: StorageCounting = "utf16"): string {
  let whole: Piece | undefined;
  try {
    whole = stateShape(state);
  } catch (error) {
    if (!(error instanceof Unusual)) throw error;
    return encodeForStorage(JSON.stringify(state), counting);
  }
  if (whole === undefined) throw new TypeError("the state has no JSON text");
  if (counting === "utf16") return whole.text;
  // As `encodeForStorage` chooses: escaped while cheaper, and every piece then
  // already 8-bit, so the joined text is too.
  return whole.wide === 0 || 5 * whole.wide < whole.text.length ? latin1Of(whole) : whole.text;
}
