// The indented JSON text of an export file. JSON.stringify(value, null, 2)
// already writes the layout and the string escapes wanted here (including
// lone surrogates as lower-case \udxxx), but not every number: it writes
// whole numbers from 1e21 up in exponent form and -0 as 0, which reads back
// as a different value. So structure and numbers are written here and strings
// are left to JSON.stringify.
//
// The writer keeps its own stack rather than recursing, so how deep it can go
// is the stated limit below and not whatever the engine's call stack allows
// at that moment (which changes as the engine warms up).

const INDENT = "  ";

/** Most lists and objects, one inside the other, that an export file may have. */
export const MAX_NESTING = 1000;

export const TOO_DEEP = `The workspace is nested more than ${MAX_NESTING.toLocaleString("en-US")} levels deep and cannot be written.`;

/** `value` as JSON indented by two spaces, with no final line feed; throws Error(TOO_DEEP) past `MAX_NESTING` levels. */
export function formatJson(value: unknown): string {
  const parts: string[] = [];
  const stack: Frame[] = [];

  // Writes a scalar or an empty container, or opens a container on the stack.
  const begin = (item: unknown, indent: string) => {
    const frame = openContainer(item, indent);
    if (frame === null) {
      parts.push(scalarText(item));
      return;
    }
    if (stack.length === MAX_NESTING) throw new Error(TOO_DEEP);
    if (frame.count === 0) {
      parts.push(frame.close === "]" ? "[]" : "{}");
    } else {
      parts.push(frame.close === "]" ? "[" : "{");
      stack.push(frame);
    }
  };

  begin(value, "");
  while (stack.length > 0) {
    const frame = stack[stack.length - 1];
    if (frame.next === frame.count) {
      parts.push("\n", frame.indent, frame.close);
      stack.pop();
      continue;
    }
    const inner = frame.indent + INDENT;
    parts.push(frame.next === 0 ? "\n" : ",\n", inner);
    const index = frame.next;
    frame.next += 1;
    if (frame.keys === null) {
      begin((frame.container as readonly unknown[])[index], inner);
    } else {
      const key = frame.keys[index];
      parts.push(JSON.stringify(key), ": ");
      begin((frame.container as Record<string, unknown>)[key], inner);
    }
  }
  return parts.join("");
}

/**
 * True when `value` holds lists or objects more than `levels` deep, counting
 * `value` itself as the first level: what `formatJson` would refuse, found
 * without writing anything (an import tests this on files of many megabytes).
 */
export function nestsDeeperThan(value: unknown, levels: number): boolean {
  if (typeof value !== "object" || value === null) return false;
  // Two flat stacks rather than a pair per entry: on a file of many megabytes
  // the pairs were most of the walk's time, spent allocating and collecting.
  const items: object[] = [value];
  const depths: number[] = [1];
  for (let item = items.pop(); item !== undefined; item = items.pop()) {
    const level = depths.pop() as number;
    if (level > levels) return true;
    const children: unknown[] = Array.isArray(item) ? item : Object.values(item);
    for (let i = 0; i < children.length; i++) {
      const child = children[i];
      if (typeof child === "object" && child !== null) {
        items.push(child);
        depths.push(level + 1);
      }
    }
  }
  return false;
}

/** A list or object being written: what it holds, which entry is next, and how to close it. */
interface Frame {
  container: readonly unknown[] | Record<string, unknown>;
  /** The members written, in order; null for a list. */
  keys: string[] | null;
  count: number;
  next: number;
  indent: string;
  close: "]" | "}";
}

function openContainer(item: unknown, indent: string): Frame | null {
  if (Array.isArray(item)) {
    return { container: item, keys: null, count: item.length, next: 0, indent, close: "]" };
  }
  if (typeof item !== "object" || item === null) return null;
  const record = item as Record<string, unknown>;
  const keys = Object.keys(record).filter((key) => !isOmitted(record[key]));
  return { container: record, keys, count: keys.length, next: 0, indent, close: "}" };
}

function scalarText(value: unknown): string {
  if (typeof value === "string") return JSON.stringify(value);
  if (typeof value === "number") return formatNumber(value);
  if (typeof value === "boolean") return value ? "true" : "false";
  return "null";
}

/** The shortest text that reads back as `n`; whole numbers never take an exponent. */
export function formatNumber(n: number): string {
  if (!Number.isFinite(n)) return "null";
  if (Object.is(n, -0)) return "-0";
  const text = String(n);
  return Number.isInteger(n) && text.includes("e") ? expandExponent(text) : text;
}

// "1.2345e+25" → "12345000000000000000000000". Only whole numbers get here, so
// the exponent is positive and at least the count of fraction digits.
function expandExponent(text: string): string {
  const [mantissa, exponentText] = text.split("e");
  const negative = mantissa.startsWith("-");
  const [whole, fraction = ""] = (negative ? mantissa.slice(1) : mantissa).split(".");
  const zeros = Number(exponentText) - fraction.length;
  return (negative ? "-" : "") + whole + fraction + "0".repeat(zeros);
}

// Values that JSON leaves out of an object (and writes as null in an array).
function isOmitted(value: unknown): boolean {
  return value === undefined || typeof value === "function" || typeof value === "symbol";
}
