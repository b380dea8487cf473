// The indented JSON text of an export file. JSON.stringify(value, null, 2)
// already writes the layout and the string escapes wanted here (including
// lone surrogates as lower-case \udxxx), but not every number: it writes
// whole numbers from 1e21 up in exponent form and -0 as 0, which reads back
// as a different value. So structure and numbers are written here and strings
// are left to JSON.stringify.

const INDENT = "  ";

/** `value` as JSON indented by two spaces, with no final line feed. */
export function formatJson(value: unknown): string {
  const parts: string[] = [];
  writeValue(value, "", parts);
  return parts.join("");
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

function writeValue(value: unknown, indent: string, parts: string[]): void {
  if (value === null || isOmitted(value)) {
    parts.push("null");
  } else if (typeof value === "string") {
    parts.push(JSON.stringify(value));
  } else if (typeof value === "number") {
    parts.push(formatNumber(value));
  } else if (typeof value === "boolean") {
    parts.push(value ? "true" : "false");
  } else if (Array.isArray(value)) {
    writeArray(value, indent, parts);
  } else {
    writeObject(value as Record<string, unknown>, indent, parts);
  }
}

function writeArray(items: readonly unknown[], indent: string, parts: string[]): void {
  if (items.length === 0) {
    parts.push("[]");
    return;
  }
  const inner = indent + INDENT;
  parts.push("[");
  items.forEach((item, index) => {
    parts.push(index === 0 ? "\n" : ",\n", inner);
    writeValue(item, inner, parts);
  });
  parts.push("\n", indent, "]");
}

function writeObject(record: Record<string, unknown>, indent: string, parts: string[]): void {
  const inner = indent + INDENT;
  let first = true;
  for (const key of Object.keys(record)) {
    const member = record[key];
    if (isOmitted(member)) continue;
    parts.push(first ? "{\n" : ",\n", inner, JSON.stringify(key), ": ");
    writeValue(member, inner, parts);
    first = false;
  }
  parts.push(first ? "{}" : `\n${indent}}`);
}
