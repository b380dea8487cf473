// Parses JSON text that arrives in pieces (a large file being read) while it
// arrives, so that little is left to do once the last piece is in. The bulk of
// a workspace is in its lists (users, channels, each conversation's messages),
// so the lists near the top (the `CUT_DEPTH` outer levels) are cut out of the
// text as it goes by: their entries are handed to JSON.parse a run at a time,
// and what is left (the outline) is parsed at the end with each cut list's
// place marked by its number.
//
// JSON.parse stays the judge of what is valid and of what a text means: a run
// of entries is valid exactly when "[" + run + "]" is, the outline with valid
// lists put back is valid exactly when the outline is, and whatever looks
// wrong on the way (an empty entry, a run that does not parse) makes `finish`
// parse the whole text in one go instead, for its value or its exact error.
// The engine offers no parser to feed in pieces, hence this one.

/** How deep a list may open and still be cut out; the entries of an export's conversations open at 5. */
const CUT_DEPTH = 4;
/** About how many characters of entries go to JSON.parse at a time by default. */
const RUN_CHARS = 64 * 1024;

const QUOTE = 0x22;
const COMMA = 0x2c;
const OPEN_LIST = 0x5b;
const CLOSE_LIST = 0x5d;
const OPEN_OBJECT = 0x7b;
const CLOSE_OBJECT = 0x7d;
const FAULT = Symbol("fault");
/** The characters the scan acts on outside strings; everything else (spaces, digits, colons, letters) is passed over. */
const STRUCTURAL = new Uint8Array(128);
for (const code of [QUOTE, COMMA, OPEN_LIST, CLOSE_LIST, OPEN_OBJECT, CLOSE_OBJECT]) STRUCTURAL[code] = 1;

/** A list being cut out: its entries so far and the run of entry text not yet parsed. */
interface CutList {
  entries: unknown[];
  run: string;
  /** Separators seen, so that "[ ]" reads as an empty list and "[1,]" as a fault. */
  separators: number;
}

export interface ParsedJson {
  value: unknown;
  /**
   * How many lists and objects the deepest point of the text is inside (0 for
   * a lone scalar); Infinity when not known (the text was parsed in one go).
   */
  depth: number;
}

export class StreamingJsonParser {
  /** Every piece so far, for the one-go parse if the cutting gave up. */
  private text = "";
  private outline = "";
  private readonly cuts: unknown[][] = [];
  private cut: CutList | null = null;
  /** The depth at which the list being cut opened; its entries start one deeper. */
  private cutDepth = 0;
  private depth = 0;
  private deepest = 0;
  private inString = false;
  private escaped = false;
  private gaveUp = false;

  /** `runChars`: about how many characters of entries go to JSON.parse at a time. */
  constructor(private readonly runChars = RUN_CHARS) {}

  push(piece: string): void {
    this.text += piece;
    if (!this.gaveUp) this.scan(piece);
  }

  /** The value of the whole text, exactly as JSON.parse gives it (and throwing what it throws). */
  finish(): ParsedJson {
    const text = this.text;
    this.text = "";
    if (!this.gaveUp && !this.cut && !this.inString && this.depth === 0) {
      let outline: unknown;
      try {
        outline = JSON.parse(this.outline);
      } catch {
        outline = FAULT;
      }
      if (outline !== FAULT) return { value: this.putBack(outline, 1), depth: this.deepest };
    }
    return { value: JSON.parse(text), depth: Infinity };
  }

  private scan(piece: string): void {
    let from = 0; // start of the text not yet copied to the outline or the run
    let i = 0;
    const end = piece.length;
    // The next quote and backslash at or after i, looked up again only once
    // passed, so that a long string is searched once whatever it holds.
    let nextQuote = -1;
    let nextBackslash = -1;
    while (i < end) {
      if (this.inString) {
        if (this.escaped) {
          this.escaped = false;
          i++;
          continue;
        }
        if (nextQuote < i) nextQuote = indexOrEnd(piece, '"', i);
        if (nextBackslash < i) nextBackslash = indexOrEnd(piece, "\\", i);
        if (nextQuote < nextBackslash) {
          this.inString = false;
          i = nextQuote + 1;
        } else if (nextBackslash < end) {
          this.escaped = true;
          i = nextBackslash + 1;
        } else {
          i = end;
        }
        continue;
      }
      const code = piece.charCodeAt(i);
      if (code >= 128 || !STRUCTURAL[code]) {
        i++;
        continue;
      }
      if (code === QUOTE) {
        this.inString = true;
      } else if (code === OPEN_LIST || code === OPEN_OBJECT) {
        this.depth += 1;
        if (this.depth > this.deepest) this.deepest = this.depth;
        if (code === OPEN_LIST && !this.cut && this.depth <= CUT_DEPTH) {
          this.outline += piece.slice(from, i + 1);
          from = i + 1;
          this.cut = { entries: [], run: "", separators: 0 };
          this.cutDepth = this.depth;
        }
      } else if (code === CLOSE_LIST || code === CLOSE_OBJECT) {
        if (this.cut && this.depth === this.cutDepth) {
          this.cut.run += piece.slice(from, i);
          from = i; // the closing bracket goes into the outline
          if (!this.closeCut()) return this.giveUp();
        }
        this.depth -= 1;
      } else if (code === COMMA && this.cut && this.depth === this.cutDepth) {
        // The run grows by slices of the piece, not entry by entry: the
        // separators inside it stay where they are.
        const cut = this.cut;
        cut.separators += 1;
        if (cut.run.length + (i - from) >= this.runChars) {
          cut.run += piece.slice(from, i);
          from = i + 1;
          if (!this.parseRun(cut, true)) return this.giveUp();
        }
      }
      i++;
    }
    if (this.cut) this.cut.run += piece.slice(from, end);
    else this.outline += piece.slice(from, end);
  }

  /**
   * Parses the run of `cut` into its entries; `bySeparator` when the run ends
   * at a separator (which the run then does not hold). False when the run is
   * not a list of entries as it should be.
   */
  private parseRun(cut: CutList, bySeparator: boolean): boolean {
    let entries: unknown;
    try {
      entries = JSON.parse("[" + cut.run + "]");
    } catch {
      return false;
    }
    const list = entries as unknown[];
    // An empty run is a fault unless it is the whole of an empty list.
    if (list.length === 0 && (bySeparator || cut.separators > 0 || cut.entries.length > 0)) return false;
    for (let k = 0; k < list.length; k++) cut.entries.push(list[k]);
    cut.run = "";
    return true;
  }

  /** Ends the list being cut: its last run is parsed and its number goes into the outline. */
  private closeCut(): boolean {
    const cut = this.cut as CutList;
    if (!this.parseRun(cut, false)) return false;
    if (cut.entries.length > 0) {
      this.outline += String(this.cuts.length);
      this.cuts.push(cut.entries);
    }
    this.cut = null;
    return true;
  }

  private giveUp(): void {
    this.gaveUp = true;
    this.cut = null;
    this.outline = "";
    this.cuts.length = 0;
  }

  /**
   * The outline's value with each cut list's entries put back. Every list
   * down to `CUT_DEPTH` was cut, so each such list that is not empty holds
   * just its cut's number.
   */
  private putBack(value: unknown, depth: number): unknown {
    if (typeof value !== "object" || value === null || depth > CUT_DEPTH) return value;
    if (Array.isArray(value)) {
      return value.length === 0 ? value : this.cuts[value[0] as number];
    }
    const record = value as Record<string, unknown>;
    for (const key of Object.keys(record)) {
      const member = record[key];
      if (typeof member !== "object" || member === null) continue;
      const filled = this.putBack(member, depth + 1);
      if (filled !== member) Object.defineProperty(record, key, { value: filled, writable: true, enumerable: true, configurable: true });
    }
    return record;
  }
}

function indexOrEnd(text: string, search: string, from: number): number {
  const found = text.indexOf(search, from);
  return found < 0 ? text.length : found;
}
