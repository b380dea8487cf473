import { describe, expect, it } from "vitest";
import type { StorageCounting } from "../platform/services";
import { countBeyondLatin1, encodeForStorage, latin1Form } from "./latin1";
import type { WorkspaceState } from "./model";
import { createSeedState } from "./seed";

describe("encodeForStorage", () => {
  const encoded = (state: WorkspaceState, counting: StorageCounting) => encodeForStorage(JSON.stringify(state), counting);

  const PHOTO = `data:image/png;base64,${"iVBORw0KGgo".repeat(20_000)}`;
  const LATIN = "Ship the build after lunch, caf\u00e9 cr\u00e8me at four \u00bd past \u00ff";
  const CYRILLIC =
    "\u0421\u0431\u043e\u0440\u043a\u0430 \u0437\u0435\u043b\u0451\u043d\u0430\u044f, \u0432\u044b\u043a\u0430\u0442\u044b\u0432\u0430\u0435\u043c \u043f\u043e\u0441\u043b\u0435 \u043e\u0431\u0435\u0434\u0430";
  const CJK = "\u6784\u5efa\u5df2\u901a\u8fc7\uff0c\u5348\u996d\u540e\u53d1\u5e03\u3002\u6570\u636e\u770b\u8d77\u6765\u4e0d\u9519";
  const EMOJI = "\u{1F389}\u{1F680}\u{1F44D}\u{1F525}\u{1F440}\u{1F64F}".repeat(4);
  const LATIN_WITH_AN_EMOJI = `${LATIN} \u{1F44D}`;

  /** A workspace of 200 messages of one text, with or without one 2 MB-class photo. */
  function workspace(text: string, photo: boolean): WorkspaceState {
    const seed = createSeedState();
    const messages = Array.from({ length: 200 }, (_, i) => ({ id: `m_${i}`, authorId: "u_tamsin", text, ts: i }));
    return {
      ...seed,
      workspace: { name: "Fernwick HQ", logo: null },
      users: seed.users.map((user, i) => ({ ...user, avatar: photo && i === 0 ? PHOTO : null })),
      messages: { "channel:c_general": messages },
    };
  }

  // Per engine counting: "plain" is JSON.stringify's text, "escaped" the same
  // with every code unit beyond Latin-1 written as \uXXXX.
  it.each<[string, "plain" | "escaped", string, boolean]>([
    ["Latin text", "plain", LATIN, false],
    ["Latin text with a photo", "plain", LATIN, true],
    ["Latin text with one emoji per message", "escaped", LATIN_WITH_AN_EMOJI, false],
    ["Latin text with one emoji per message and a photo", "escaped", LATIN_WITH_AN_EMOJI, true],
    ["Cyrillic text", "plain", CYRILLIC, false],
    ["Cyrillic text with a photo", "escaped", CYRILLIC, true],
    ["CJK text", "plain", CJK, false],
    ["CJK text with a photo", "escaped", CJK, true],
    ["emoji-heavy text", "plain", EMOJI, false],
    ["emoji-heavy text with a photo", "escaped", EMOJI, true],
  ])("%s: the %s form is written under Latin-1 counting, the plain one under UTF-16", (_name, latin1Form, text, photo) => {
    const state = workspace(text, photo);
    const plain = JSON.stringify(state);
    // eslint-disable-next-line no-control-regex -- the Latin-1 range starts at U+0000 on purpose
    const escaped = plain.replace(/[^\u0000-\u00ff]/g, (unit) => `\\u${unit.charCodeAt(0).toString(16).padStart(4, "0")}`);
    // eslint-disable-next-line no-control-regex -- the Latin-1 range starts at U+0000 on purpose
    const cost = (written: string) => (/^[\u0000-\u00ff]*$/.test(written) ? written.length : 2 * written.length);

    // Compared as booleans: a failure would print megabytes of text.
    expect(encoded(state, "utf16") === plain).toBe(true);
    const latin1 = encoded(state, "latin1");
    expect(latin1 === (latin1Form === "plain" ? plain : escaped)).toBe(true);
    // The form written is never the dearer one.
    expect(cost(latin1)).toBe(Math.min(cost(plain), cost(escaped)));
    for (const written of [plain, latin1]) expect(JSON.parse(written)).toEqual(state);
  });

  it("escapes lone surrogates and pairs alike, both reading back as themselves", () => {
    const state = { ...createSeedState(), workspace: { name: "Caf\u00e9 \u2014 \u{1F4C8} \ud800 \u00ff\u0100", logo: null } };
    const text = encoded(state, "latin1");
    // eslint-disable-next-line no-control-regex -- the Latin-1 range starts at U+0000 on purpose
    expect(text).toMatch(/^[\u0000-\u00ff]*$/);
    expect(text).toContain('"name":"Caf\u00e9 \\u2014 \\ud83d\\udcc8 \\ud800 \u00ff\\u0100"');
    expect(JSON.parse(text)).toEqual(state);
  });
});

describe("latin1Form", () => {
  // eslint-disable-next-line no-control-regex -- the Latin-1 range starts at U+0000 on purpose
  const beyondLatin1 = /[^\u0000-\u00ff]/g;
  const escaped = (text: string) => text.replace(beyondLatin1, (unit) => `\\u${unit.charCodeAt(0).toString(16).padStart(4, "0")}`);

  it.each<[string, string]>([
    ["empty text", ""],
    ["ASCII", 'plain "json" \\ text'],
    ["Latin-1 at both ends of its upper half", "\u0080caf\u00e9\u00ff"],
    ["escapes at the start, the end and side by side", "\u0100a\u20ac\u{1F44D}\u{1F44D}z\uffff"],
    ["lone surrogates", "\ud800 and \udfff"],
    ["CJK only", "\u6784\u5efa\u5df2"],
    ["a text longer than the kept buffer", `${"\u00e9t\u00e9 ".repeat(200_000)}\u{1F680}`],
  ])("writes %s escaped beyond Latin-1, and only there", (_name, text) => {
    const form = latin1Form(text, countBeyondLatin1(text));
    // Compared as a boolean first: a failure would print megabytes of text.
    if (form !== escaped(text)) expect(form.slice(0, 200)).toBe(escaped(text).slice(0, 200));
    expect(form === escaped(text)).toBe(true);
  });

  it("leaves an earlier result alone when its buffer is used again", () => {
    const first = latin1Form("caf\u00e9 \u{1F44D}", 2);
    latin1Form("x".repeat(1000), 0);
    expect(first).toBe("caf\u00e9 \\ud83d\\udc4d");
  });

  it("refuses a text holding more escapes than it was told, rather than cut it short", () => {
    expect(() => latin1Form("\u{1F44D}".repeat(50), 1)).toThrow(RangeError);
  });
});
