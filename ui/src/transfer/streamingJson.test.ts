import { describe, expect, it } from "vitest";
import { seededRandom } from "../../test/seededRandom";
import { StreamingJsonParser } from "./streamingJson";

/** Parses `text` given in pieces cut at `cuts`, with runs of `runChars`. */
function parseInPieces(text: string, cuts: number[], runChars?: number) {
  const parser = new StreamingJsonParser(runChars);
  let from = 0;
  for (const cut of [...cuts, text.length]) {
    parser.push(text.slice(from, cut));
    from = cut;
  }
  return parser.finish();
}

/** Every way to cut `text` once, and into single characters; each with runs cut at every entry and at the default size. */
function splittings(text: string): [number[], number | undefined][] {
  const ways: number[][] = [[], Array.from({ length: text.length }, (_, k) => k)];
  for (let k = 1; k < text.length; k++) ways.push([k]);
  return ways.flatMap((cuts) => [
    [cuts, 1],
    [cuts, undefined],
  ]);
}

// Compared as text too, so that member order and own "__proto__" members count.
function expectSameValue(actual: unknown, text: string) {
  const expected: unknown = JSON.parse(text);
  expect(actual).toEqual(expected);
  expect(JSON.stringify(actual)).toBe(JSON.stringify(expected));
}

const VALID: [string, string, number][] = [
  ["a bare state", '{"users":[{"id":"u1","tags":["a","b"]},{"id":"u2"}],"messages":{"c1":[{"id":"m1","text":"hi"}],"c2":[]},"n":3}', 4],
  [
    "an export document",
    '{\n  "app": "murmurel",\n  "state": {\n    "users": [\n      {"id": "u1"}\n    ],\n    "messages": {\n      "c1": [\n        {"id": "m1", "reactions": {"👍": ["u1"]}},\n        {"id": "m2"}\n      ]\n    }\n  }\n}',
    7,
  ],
  ["empty lists, with and without space", '{"a":[],"b":[ ],"c":[\n]}', 2],
  ["lists in lists", "[[1,[2,[3,[4,[5]]]]],[],[[]]]", 6],
  ["brackets, commas and escapes in strings", '["[,]{", "\\"]", "\\\\", "a\\\\\\"b", "\\u005b", {"k]":"}"}]', 2],
  ["a conversation named __proto__", '{"messages":{"__proto__":[{"id":"m"}],"constructor":[1]}}', 4],
  ["a list member repeated, then a number", '{"users":[1,2],"users":7,"x":[3]}', 2],
  ["a number member repeated, then a list", '{"users":7,"users":[1,2]}', 2],
  ["objects deeper than the lists that are cut", '{"a":{"b":{"c":{"d":{"e":[1,{"f":[2]}]}}}}}', 8],
  ["a lone string", '"[not a list]"', 0],
  ["a lone number with space", " 42 ", 0],
];

describe("StreamingJsonParser", () => {
  it.each(VALID)("gives what JSON.parse gives, and the depth, for %s in any pieces", (_name, text, depth) => {
    for (const [cuts, runChars] of splittings(text)) {
      const parsed = parseInPieces(text, cuts, runChars);
      expectSameValue(parsed.value, text);
      expect(parsed.depth).toBe(depth);
    }
  });

  it("keeps a conversation named __proto__ an own member, not the prototype", () => {
    const { value } = parseInPieces('{"__proto__":[{"id":"m"}]}', [5], 1);
    expect(Object.getPrototypeOf(value)).toBe(Object.prototype);
    expect(Object.keys(value as object)).toEqual(["__proto__"]);
  });

  it.each([
    ["a separator after the last entry", "[1,]"],
    ["a separator before the first entry", "[,1]"],
    ["an empty entry", '{"a":[1,,2]}'],
    ["an empty entry after a long run", `[${"1,".repeat(50)},2]`],
    ["a space entry after a long run", `[${"1,".repeat(50)} ]`],
    ["entries without a separator", '{"a":[1 2]}'],
    ["a list closed as an object", "[1}"],
    ["an object closed as a list", '{"a":[1]]'],
    ["an open list", '{"a":[1,2'],
    ["an open string", '["abc'],
    ["nothing", ""],
    ["a separator after the last member", '{"a":[1],}'],
    ["a second value", "[1] [2]"],
    ["a bad escape", '["\\x"]'],
    ["a bad entry deep down", '{"a":{"b":[{"c":tru}]}}'],
  ])("throws what JSON.parse throws for %s", (_name, text) => {
    let expected = "";
    try {
      JSON.parse(text);
    } catch (error) {
      expected = (error as Error).message;
    }
    expect(expected).not.toBe("");
    for (const [cuts, runChars] of splittings(text)) {
      expect(() => parseInPieces(text, cuts, runChars)).toThrow(expected);
    }
  });

  it("agrees with JSON.parse on generated values cut in random pieces", () => {
    const random = seededRandom(17);
    const pick = <T,>(items: T[]) => items[Math.floor(random() * items.length)];
    const strings = ["", "a", "[", "]", "{", "}", ",", '"', "\\", "\\\\", "é👍", "\u2028", "x\n\ty"];
    const make = (depth: number): unknown => {
      const kind = depth > 7 ? 0 : Math.floor(random() * 4);
      if (kind === 0) return pick<unknown>([null, true, false, 0, -1.5e300, 42, pick(strings)]);
      const size = Math.floor(random() * 5);
      if (kind === 1) return Array.from({ length: size }, () => make(depth + 1));
      return Object.fromEntries(Array.from({ length: size }, () => [pick(strings), make(depth + 1)]));
    };
    for (let round = 0; round < 300; round++) {
      const text = JSON.stringify(make(0), null, round % 2 ? 1 : undefined);
      const cuts = Array.from({ length: Math.floor(random() * 6) }, () => Math.floor(random() * text.length)).sort((a, b) => a - b);
      expectSameValue(parseInPieces(text, cuts, pick([1, 8, undefined])).value, text);
    }
  });
});
