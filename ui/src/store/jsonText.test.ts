import { describe, expect, it } from "vitest";
import { formatJson, formatNumber, MAX_NESTING, nestsDeeperThan, TOO_DEEP } from "./jsonText";
import { createSeedState } from "./seed";

describe("formatNumber", () => {
  it.each([
    [0, "0"],
    [-0, "-0"],
    [1700000000000, "1700000000000"],
    [0.1, "0.1"],
    [-2.5, "-2.5"],
    [1.5e-7, "1.5e-7"],
    [1e21, "1000000000000000000000"],
    [-1e21, "-1000000000000000000000"],
    [1.2345e25, "12345000000000000000000000"],
    [9.007199254740994e22, "90071992547409940000000"],
    [Number.MAX_SAFE_INTEGER, "9007199254740991"],
  ])("%s is written %s and reads back as itself", (n, text) => {
    expect(formatNumber(n)).toBe(text);
    expect(Object.is(JSON.parse(text), n)).toBe(true);
  });

  it("writes what JSON cannot hold as null, like JSON.stringify", () => {
    expect([NaN, Infinity, -Infinity].map(formatNumber)).toEqual(["null", "null", "null"]);
  });
});

describe("formatJson", () => {
  it("writes empty containers on their member's line and top-level scalars alone", () => {
    expect(formatJson({ a: [], b: {}, c: [{}] })).toBe('{\n  "a": [],\n  "b": {},\n  "c": [\n    {}\n  ]\n}');
    expect(formatJson([])).toBe("[]");
    expect(formatJson("x")).toBe('"x"');
  });

  it("leaves out undefined members and writes undefined elements as null", () => {
    expect(formatJson({ a: undefined, b: [undefined, 1] })).toBe('{\n  "b": [\n    null,\n    1\n  ]\n}');
  });

  it("agrees with JSON.stringify wherever the latter writes the wanted form", () => {
    const value = { s: "\u0000\u001b\ud834x\udd1e/\u2028é", n: [1, 2.75, -3e-9], t: true, f: false, z: null };
    expect(formatJson(value)).toBe(JSON.stringify(value, null, 2));
  });

  it("writes the seed workspace exactly as JSON.stringify indents it", () => {
    const value = { app: "murmurel", version: 4, state: createSeedState() };
    expect(formatJson(value)).toBe(JSON.stringify(value, null, 2));
  });

  /** Lists nested `levels` deep, the innermost holding 1. */
  const nested = (levels: number) => {
    let value: unknown = [1];
    for (let i = 1; i < levels; i++) value = [value];
    return value;
  };

  it.each([
    [MAX_NESTING, "writes"],
    [MAX_NESTING + 1, "refuses"],
    [50 * MAX_NESTING, "refuses"],
  ])("at %i levels deep %s, on a cold and a warm engine alike", (levels, outcome) => {
    for (let round = 0; round < 3; round++) {
      if (outcome === "writes") expect(formatJson(nested(levels))).toBe(JSON.stringify(nested(levels), null, 2));
      else expect(() => formatJson(nested(levels))).toThrow(new Error(TOO_DEEP));
    }
  });

  // The import refuses by nestsDeeperThan what the writer would refuse, without writing.
  /** `innermost` wrapped by `wrap` until it is `levels` deep. */
  const wrapped = (innermost: unknown, wrap: (inner: unknown) => unknown) => (levels: number) => {
    let value = innermost;
    for (let i = 1; i < levels; i++) value = wrap(value);
    return value;
  };
  const shapes: [string, (levels: number) => unknown][] = [
    ["lists", nested],
    ["an empty innermost list", wrapped([], (inner) => [inner])],
    ["objects beside scalars", wrapped({ a: 1 }, (inner) => ({ n: null, s: "x", inner, t: true }))],
  ];
  it.each(shapes)("nestsDeeperThan agrees with the writer on %s", (_name, make) => {
    for (const levels of [1, 2, MAX_NESTING - 1, MAX_NESTING, MAX_NESTING + 1]) {
      const value = make(levels);
      const writerRefuses = (() => {
        try {
          formatJson(value);
          return false;
        } catch {
          return true;
        }
      })();
      expect(nestsDeeperThan(value, MAX_NESTING)).toBe(writerRefuses);
    }
  });
  it("nestsDeeperThan counts scalars as no level", () => {
    expect([nestsDeeperThan("text", 0), nestsDeeperThan(null, 0), nestsDeeperThan([], 0), nestsDeeperThan({}, 1)]).toEqual([
      false,
      false,
      true,
      false,
    ]);
  });
});
