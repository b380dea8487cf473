// The stored text of the workspace, assembled from pieces kept per record.
//
// The reducer copies only the path to what it changes, so after a change
// nearly every record, message list and member of the state is the same
// object as before. The JSON text of each such object is kept here by
// identity; a write serialises only the new objects and joins the kept texts
// of the rest. The result is exactly JSON.stringify's compact text, in the
// form the engine counts smallest.
//
// Kept texts are only right for objects that are never mutated, which holds
// for everything the reducer makes and everything JSON parsing makes.
import type { StorageCounting } from "../platform/services";
import type { WorkspaceState } from "./model";
import { countBeyondLatin1, encodeForStorage, escapingPays, latin1Form } from "./latin1";

/** The JSON text of one value, with what the engine's encoding needs to know of it. */
interface Piece {
  /**
   * The plain text, made when first needed. A run of whole records lets it go
   * once its Latin-1 form is made (see `latin1Of`) and makes it again from
   * `elements` if it is ever needed.
   */
  text?: string;
  /** The length of the plain text. */
  readonly length: number;
  /** Code units beyond Latin-1 in the plain text. */
  readonly wide: number;
  /** Runs of whole records: the records, to make `text` again. */
  readonly elements?: readonly unknown[];
  /** Containers: how `parts` are joined; leaves have none. */
  readonly kind?: ContainerKind;
  /** Containers: the pieces of the elements, runs of elements or member values. */
  readonly parts?: readonly Piece[];
  /** Objects: the pieces of the quoted member names, one per part. */
  readonly names?: readonly Piece[];
  /** `text` with every code unit beyond Latin-1 escaped, as an 8-bit string; made when first needed. */
  latin1?: string;
}

/**
 * A list is written as runs of up to RUN elements, each run's text kept and
 * found again by its first element, so that a change to a long list (a send
 * or a reaction in a long conversation) serialises one run anew and concatenates
 * the others.
 */
type ContainerKind = "run" | "list" | "object";
const RUN = 256;

/** How a value at one place in the state is split into pieces. */
type Shape = (value: unknown) => Piece | undefined;

const pieces = new WeakMap<object, Piece>();

/** Something JSON.stringify treats in its own way (toJSON, functions): the whole state is serialised plainly. */
class Unusual extends Error {}

const NULL_PIECE: Piece = textPiece("null");

function textPiece(text: string): Piece {
  return { text, length: text.length, wide: countBeyondLatin1(text) };
}

function rejectUnusual(value: object): void {
  if (typeof (value as { toJSON?: unknown }).toJSON === "function") throw new Unusual();
}

/** Values whose JSON text depends on where they stand (a toJSON gets its key) or that JSON leaves out. */
function rejectUnusualValue(value: unknown): void {
  if (typeof value === "function" || typeof value === "bigint") throw new Unusual();
  if (typeof value === "object" && value !== null) rejectUnusual(value);
}

/** A value serialised whole; an object's text is kept. Undefined for what JSON leaves out (undefined, symbols). */
function leaf(value: unknown): Piece | undefined {
  rejectUnusualValue(value);
  if (typeof value !== "object" || value === null) {
    const text = JSON.stringify(value) as string | undefined;
    return text === undefined ? undefined : textPiece(text);
  }
  const kept = pieces.get(value);
  if (kept) return kept;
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

/**
 * Runs are joined; lists of runs and objects are concatenated instead, which
 * the engines keep as a rope over the parts' texts, copied once by the write
 * rather than once per level. They have few parts (runs, conversations, the
 * state's members), so the rope stays shallow.
 */
function concatenated(texts: readonly string[], names: readonly string[] | undefined, open: string, close: string): string {
  let text = open;
  for (let i = 0; i < texts.length; i++) {
    if (i > 0) text = text + ",";
    text = names ? text + names[i] + ":" + texts[i] : text + texts[i];
  }
  return text + close;
}

/** The text of a container in one form (plain or Latin-1) from its parts in the same form. */
function joined(
  kind: ContainerKind,
  parts: readonly Piece[],
  names: readonly Piece[] | undefined,
  form: (part: Piece) => string,
): string {
  const texts = parts.map(form);
  if (kind === "run") return texts.join(",");
  return kind === "list" ? concatenated(texts, undefined, "[", "]") : concatenated(texts, names!.map(form), "{", "}");
}

function plainOf(piece: Piece): string {
  if (piece.text === undefined) {
    piece.text =
      piece.kind && piece.parts ? joined(piece.kind, piece.parts, piece.names, plainOf) : JSON.stringify(piece.elements).slice(1, -1);
  }
  return piece.text;
}

/** A container's text is joined only when it is needed, in the form it is needed in. */
function container(kind: ContainerKind, parts: Piece[], names?: Piece[]): Piece {
  let wide = 0;
  // The separators, and the brackets or braces.
  let length = Math.max(parts.length - 1, 0) + (kind === "run" ? 0 : 2);
  for (const part of parts) {
    wide += part.wide;
    length += part.length;
  }
  for (const name of names ?? []) {
    wide += name.wide;
    length += name.length + 1;
  }
  return { length, wide, kind, parts, names };
}

/** Runs by their first element, with the elements they were made of. */
const runs = new WeakMap<object, { elements: readonly unknown[]; piece: Piece }>();

function runPiece(list: readonly unknown[], start: number, end: number, shape: Shape): Piece {
  const first = list[start];
  const key = typeof first === "object" && first !== null ? first : undefined;
  const kept = key && runs.get(key);
  if (kept && kept.elements.length === end - start) {
    let same = true;
    for (let i = start; i < end && same; i++) same = kept.elements[i - start] === list[i];
    if (same) return kept.piece;
  }
  const elements = list.slice(start, end);
  let piece: Piece;
  if (shape === leaf) {
    // Records serialised whole: one JSON.stringify for the run, as fast as
    // the whole text's, and its text escaped and narrowed as one.
    for (const element of elements) rejectUnusualValue(element);
    piece = { ...textPiece(JSON.stringify(elements).slice(1, -1)), elements };
  } else {
    const parts: Piece[] = [];
    // Holes and values JSON leaves out are written as null in an array.
    for (let i = start; i < end; i++) parts.push(shape(list[i]) ?? NULL_PIECE);
    piece = container("run", parts);
  }
  if (key) runs.set(key, { elements, piece });
  return piece;
}

// Member names recur in every write (the state's, each conversation's), so
// their pieces are kept too, up to a bound.
const namePieces = new Map<string, Piece>();

function namePiece(name: string): Piece {
  let piece = namePieces.get(name);
  if (!piece) {
    if (namePieces.size >= 10_000) namePieces.clear();
    piece = textPiece(JSON.stringify(name));
    namePieces.set(name, piece);
  }
  return piece;
}

/** How each collection shape splits its members, for `pieceSteps`. */
const memberShapes = new Map<Shape, (key: string) => Shape>();

/**
 * An array or plain object whose text joins the pieces of its elements or
 * members, each split as `shapeOf(key)` says; anything else is a leaf.
 */
function collection(shapeOf: (key: string) => Shape): Shape {
  const shape: Shape = (value) => {
    if (!isPlainContainer(value)) return leaf(value);
    const kept = pieces.get(value);
    if (kept) return kept;
    rejectUnusual(value);
    let piece: Piece;
    if (Array.isArray(value)) {
      const shape = shapeOf("");
      const parts: Piece[] = [];
      for (let start = 0; start < value.length; start += RUN) {
        parts.push(runPiece(value, start, Math.min(start + RUN, value.length), shape));
      }
      piece = container("list", parts);
    } else {
      // Object.keys gives JSON.stringify's order: integer-like keys first.
      const parts: Piece[] = [];
      const names: Piece[] = [];
      for (const key of Object.keys(value)) {
        const member = shapeOf(key)(value[key]);
        if (member) {
          parts.push(member);
          names.push(namePiece(key));
        }
      }
      piece = container("object", parts, names);
    }
    pieces.set(value, piece);
    return piece;
  };
  memberShapes.set(shape, shapeOf);
  return shape;
}

const records = collection(() => leaf);
const messageLists = collection(() => records);
/** The state: its message lists kept per list and per message, its other lists per record. */
const stateShape = collection((key) => (key === "messages" ? messageLists : records));

function latin1Of(piece: Piece): string {
  if (piece.latin1 === undefined) {
    if (piece.kind && piece.parts) {
      piece.latin1 = joined(piece.kind, piece.parts, piece.names, latin1Of);
    } else {
      piece.latin1 = latin1Form(plainOf(piece), piece.wide);
      // The engine keeps JSON.stringify's text of parsed records in 16 bits,
      // twice the Latin-1 form's size, and the Latin-1 engine's writes need
      // only that form while escaping pays, which it does for nearly every
      // workspace.
      if (piece.elements) piece.text = undefined;
    }
  }
  return piece.latin1;
}

/**
 * Makes and keeps the pieces of `value` as `shape(value)` would, one run of a
 * list a step, innermost first, so that the call that follows only joins.
 */
function* pieceSteps(value: unknown, shape: Shape): Generator<void, void> {
  const shapeOf = memberShapes.get(shape);
  if (!shapeOf || !isPlainContainer(value) || pieces.has(value)) return;
  if (Array.isArray(value)) {
    const inner = shapeOf("");
    for (let start = 0; start < value.length; start += RUN) {
      const end = Math.min(start + RUN, value.length);
      for (let i = start; i < end; i++) yield* pieceSteps(value[i], inner);
      runPiece(value, start, end, inner);
      yield;
    }
  } else {
    for (const key of Object.keys(value)) yield* pieceSteps(value[key], shapeOf(key));
  }
  shape(value);
}

/** Makes the Latin-1 forms under `piece`, one leaf a step. */
function* latin1Steps(piece: Piece): Generator<void, void> {
  if (piece.latin1 !== undefined) return;
  if (piece.parts) for (const part of piece.parts) yield* latin1Steps(part);
  latin1Of(piece);
  if (!piece.parts) yield;
}

/**
 * The work of `assembledStoredText(state, counting)` in small steps, each a
 * run of a list or so: once they are all taken, that call only joins kept
 * texts. A state it cannot split ends the steps early and is left to that
 * call, which meets the same value and deals with it.
 */
export function* storedTextSteps(state: WorkspaceState, counting: StorageCounting = "utf16"): Generator<void, void> {
  try {
    yield* pieceSteps(state, stateShape);
    const whole = stateShape(state);
    if (whole && counting === "latin1" && escapingPays(whole.wide, whole.length)) yield* latin1Steps(whole);
  } catch {
    return;
  }
}

/**
 * The text the entry holds for `state`: its compact JSON in the form that the
 * engine counts smallest, serialising only the objects not met in an earlier
 * call. Both forms parse back to the same state. When the text equals
 * `known` (what the entry is known to hold), `known` itself is returned.
 *
 * - "utf16" engines (Chromium, Firefox) charge two bytes per UTF-16 code unit
 *   whatever the text, so the plain text, the shortest, is always written.
 * - "latin1" engines (WebKit) charge one byte per character for a string held
 *   in 8 bits and two for any other, so every code unit beyond Latin-1 is
 *   escaped while that is cheaper (`escapingPays`), and the result is built
 *   as an 8-bit string, since the engine keeps text that came from storage
 *   or from JSON parsing in 16 bits even when it is all Latin-1.
 */
export function assembledStoredText(state: WorkspaceState, counting: StorageCounting = "utf16", known?: string): string {
  let whole: Piece | undefined;
  try {
    whole = stateShape(state);
  } catch (error) {
    if (!(error instanceof Unusual)) throw error;
    return encodeForStorage(JSON.stringify(state), counting);
  }
  if (whole === undefined) throw new TypeError("the state has no JSON text");
  // The state's own piece is let go: a change makes a new state, so it is
  // never joined again, and once the engine has flattened its text for the
  // write it would hold a whole copy of the entry while the state is current.
  pieces.delete(state);
  // As `encodeForStorage` chooses. Escaped, every piece is
  // already 8-bit, and WebKitGTK keeps a join or rope of 8-bit strings in 8
  // bits (bench/webkit-joined-text.c), so the whole text needs no round trip.
  const escaped = counting === "latin1" && escapingPays(whole.wide, whole.length);
  const form = escaped ? latin1Of : plainOf;
  // An escape writes one code unit as six.
  const length = whole.length + (escaped ? 5 * whole.wide : 0);
  if (known?.length === length && endOfMatch(whole, form, known, 0) === length) return known;
  return form(whole);
}

/**
 * Where the text of `piece` in `form` ends in `text` when `text` holds it from
 * `at`, or -1: a comparison part by part, which needs no joined text. (The
 * engines flatten a joined text to compare it, a copy of the whole entry.)
 */
function endOfMatch(piece: Piece, form: (piece: Piece) => string, text: string, at: number): number {
  const { kind, parts, names } = piece;
  if (!kind || !parts) {
    const own = form(piece);
    return text.startsWith(own, at) ? at + own.length : -1;
  }
  const [open, close] = kind === "list" ? ["[", "]"] : kind === "object" ? ["{", "}"] : ["", ""];
  if (!text.startsWith(open, at)) return -1;
  at += open.length;
  for (let i = 0; i < parts.length; i++) {
    if (i > 0 && text[at++] !== ",") return -1;
    if (names) {
      at = endOfMatch(names[i], form, text, at);
      if (at < 0 || text[at++] !== ":") return -1;
    }
    at = endOfMatch(parts[i], form, text, at);
    if (at < 0) return -1;
  }
  return text.startsWith(close, at) ? at + close.length : -1;
}
