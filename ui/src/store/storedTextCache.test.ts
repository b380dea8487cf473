import { describe, expect, it } from "vitest";
import type { StorageCounting } from "../platform/services";
import type { Action } from "./actions";
import { MALFORMED_STATE_TEXT } from "../../test/malformedFixture";
import type { Message, WorkspaceState } from "./model";
import { storedText } from "../../test/plainPersistence";
import { applyAction } from "./reducer";
import { createSeedState } from "./seed";
import { assembledStoredText, storedTextSteps } from "./storedTextCache";
import { seededRandom } from "../../test/seededRandom";

// Texts that move the Latin-1 engine between its forms: plain ASCII, Latin-1,
// a lone emoji, lone surrogates, control characters, and long CJK runs that
// make the escaped form the dearer one.
const TEXTS = [
  "ship it",
  "caf\u00e9 cr\u00e8me \u00ff",
  "green \u{1F44D}",
  "half \ud800 pair \udc00",
  'quote " back \\ tab \t nul \u0000',
  "\u6784\u5efa\u5df2\u901a\u8fc7".repeat(400),
  "\u0421\u0431\u043e\u0440\u043a\u0430",
  "",
];
// Keys that JSON.stringify orders or reads in its own way.
const KEYS = ["channel:c_general", "__proto__", "7", "10", "01", "-1", "constructor", "dm:u_a,u_b", "\u4e2d"];
const EMOJI = ["\u{1F680}", "\u00e9", "__proto__", "1", "toString"];

/** Starting states: the seed, every wrong record shape at once, odd keys and a `messages` array. */
function startingStates(): [string, WorkspaceState][] {
  const seed = createSeedState();
  const numericKeys: Record<string, Message[]> = {};
  for (const key of ["b", "3", "a", "1", "__proto__"]) {
    Object.defineProperty(numericKeys, key, { value: [{ id: `m_${key}`, authorId: "u_x", text: key, ts: 1 }], enumerable: true });
  }
  const long = Array.from({ length: 600 }, (_, i): Message => ({
    id: `m_${i}`,
    authorId: "u_tamsin",
    text: TEXTS[i % TEXTS.length].slice(0, 40),
    ts: i,
  }));
  const shared = { id: "m_shared", authorId: "u_tamsin", text: "first of both", ts: 0 };
  return [
    ["the seed", seed],
    [
      "conversations longer than one run of kept text",
      { ...seed, messages: { "channel:c_general": long, "channel:c_random": long.slice(0, 300) } },
    ],
    [
      "lists that share their first messages and part ways after",
      // eslint-disable-next-line no-sparse-arrays -- a hole, which JSON writes as null
      { ...seed, messages: { a: [shared, ...long.slice(0, 300)], b: [shared, ...long.slice(1, 299)], c: [shared, , 1] as never } },
    ],
    ["a workspace of wrong record shapes", JSON.parse(MALFORMED_STATE_TEXT) as WorkspaceState],
    ["message lists under numeric and __proto__ keys", { ...seed, messages: numericKeys }],
    ["a messages array", { ...seed, messages: [[{ id: "m_a", text: "a" }], "odd", null] as never }],
    [
      "records with members JSON leaves out",
      {
        ...seed,
        // eslint-disable-next-line no-sparse-arrays -- a hole, which JSON writes as null
        extra: { gone: undefined, fn: undefined, list: [undefined, , 1] },
        messages: { x: [{ id: "m_u", text: undefined, ts: 1 } as never, undefined as never] },
      } as WorkspaceState,
    ],
  ];
}

function randomAction(state: WorkspaceState, next: () => number): Action {
  const pick = <T>(items: readonly T[]): T => items[Math.floor(next() * items.length)];
  const keys = [...Object.keys(state.messages), ...KEYS];
  const key = pick(keys);
  const list = (state.messages as Record<string, unknown>)[key];
  const messages = Array.isArray(list) ? (list as unknown[]) : [];
  const position = messages.length > 0 ? Math.floor(next() * messages.length) : undefined;
  const addressed = position === undefined ? undefined : (messages[position] as { id?: unknown } | null);
  const messageId = typeof addressed?.id === "string" ? addressed.id : "m_none";
  const address = next() < 0.5 ? { key, messageId } : { key, messageId, position };
  const id = `x_${Math.floor(next() * 1e9)}`;
  switch (Math.floor(next() * 12)) {
    case 0:
    case 1:
      return { type: "sendMessage", key, message: { id, authorId: "u_tamsin", text: pick(TEXTS), ts: Math.floor(next() * 1e12) } };
    case 2:
      return { type: "editMessage", text: pick(TEXTS), ...address };
    case 3:
    case 4:
      return { type: "toggleReaction", emoji: pick(EMOJI), userId: pick(["u_tamsin", "u_x", "__proto__"]), ...address };
    case 5: {
      const user = state.users[Math.floor(next() * state.users.length)];
      const userId = typeof (user as { id?: unknown } | undefined)?.id === "string" ? (user as { id: string }).id : "u_none";
      return {
        type: "editUser",
        user: { id: userId, name: "n", displayName: pick(TEXTS), title: "", avatarColor: "#000000", avatar: null, status: "away" },
      };
    }
    case 6:
      return {
        type: "addUser",
        user: { id, name: id, displayName: pick(TEXTS), title: "", avatarColor: "#000000", avatar: null, status: "active" },
      };
    case 7: {
      const user = state.users[Math.floor(next() * state.users.length)] as { id?: unknown } | undefined;
      return { type: "deleteUser", userId: typeof user?.id === "string" ? user.id : "u_none" };
    }
    case 8:
      return next() < 0.5
        ? { type: "addChannel", channel: { id, name: pick(TEXTS), topic: "", isPrivate: false, memberIds: ["u_tamsin"] } }
        : { type: "ensureDmGroup", group: { id, memberIds: ["u_tamsin", pick(["u_x", "__proto__"]), id] } };
    case 9:
      return { type: "setWorkspace", workspace: { name: pick(TEXTS), logo: null } };
    case 10:
      return { type: "switchUser", userId: pick(["u_tamsin", "\u4e2d", "7"]) };
    default:
      // A state made anew, as an import or a reload makes it: nothing in it was met before.
      return next() < 0.8 ? { type: "replaceState", state: JSON.parse(JSON.stringify(state)) as WorkspaceState } : { type: "reset" };
  }
}

describe("assembledStoredText", () => {
  const cases = startingStates().flatMap(([name, state]) =>
    (["utf16", "latin1"] as StorageCounting[]).map((counting, i) => [name, counting, state, i + 1] as const),
  );

  it.each(cases)("from %s under %s counting, equals the text made whole after every action", (_name, counting, start, seed) => {
    for (let run = 0; run < 4; run++) {
      const next = seededRandom(seed * 1000 + run);
      let state = start;
      for (let step = 0; step < 60; step++) {
        const action = randomAction(state, next);
        state = applyAction(state, action);
        const assembled = assembledStoredText(state, counting);
        const whole = storedText(state, counting);
        // Compared as a boolean first: a failure would print megabytes of text.
        if (assembled !== whole)
          expect({ step, action: action.type, assembled: assembled.slice(0, 2000) }).toEqual({
            step,
            action: action.type,
            assembled: whole.slice(0, 2000),
          });
        expect(assembled === whole).toBe(true);
      }
    }
  });

  it.each(["utf16", "latin1"] as const)("under %s counting, gives the known text only when the text equals it", (counting) => {
    const [, state] = startingStates()[1];
    const text = storedText(state, counting);
    expect(assembledStoredText(state, counting, text)).toBe(text);
    // One character changed at each kind of place: the first; inside a run;
    // between runs, between members and after a member's name; inside a name;
    // the last; and texts one character short or long.
    const places = [
      0,
      text.indexOf("},{") + 1,
      text.indexOf('{"id":"m_256"') - 1,
      text.indexOf(',"messages"'),
      text.indexOf('"messages":') + 10,
      text.indexOf('"messages"') + 2,
      text.length - 1,
    ];
    const changedAt = (at: number) => text.slice(0, at) + (text[at] === "x" ? "y" : "x") + text.slice(at + 1);
    for (const known of places.map(changedAt).concat(text.slice(0, -1), `${text} `)) {
      expect(assembledStoredText(state, counting, known) === text).toBe(true);
    }
  });

  it.each<[string, (state: WorkspaceState) => WorkspaceState]>([
    ["a date, which has its own toJSON", (state) => ({ ...state, extra: new Date(0) }) as WorkspaceState],
    ["a record with a toJSON member", (state) => ({ ...state, users: [{ toJSON: () => "me" } as never] })],
    ["a function among messages", (state) => ({ ...state, messages: { x: [() => 1] as never } })],
    ["a boxed string", (state) => ({ ...state, workspace: { name: new String("boxed") as never, logo: null } })],
    [
      "a record made with a null prototype",
      (state) => ({ ...state, workspace: Object.assign(Object.create(null) as object, { name: "n", logo: null }) as never }),
    ],
  ])("gives JSON.stringify's text for %s", (_name, make) => {
    const state = make(createSeedState());
    for (const counting of ["utf16", "latin1"] as const)
      expect(assembledStoredText(state, counting)).toBe(storedText(state, counting));
  });

  it.each<[string, (state: WorkspaceState) => WorkspaceState, RegExp]>([
    [
      "a cycle in a message",
      (state) => {
        const message: Record<string, unknown> = { id: "m" };
        message.self = message;
        return { ...state, messages: { x: [message as never] } };
      },
      /circular/i,
    ],
    [
      "a cycle through the message map",
      (state) => {
        const messages: Record<string, unknown> = {};
        messages.x = { back: messages };
        return { ...state, messages: messages as never };
      },
      /circular/i,
    ],
    ["a big integer", (state) => ({ ...state, extra: 1n }) as WorkspaceState, /BigInt/i],
  ])("throws as JSON.stringify does for %s", (_name, make, error) => {
    const state = make(createSeedState());
    expect(() => JSON.stringify(state)).toThrow(error);
    expect(() => assembledStoredText(state)).toThrow(error);
  });
});

describe("storedTextSteps", () => {
  const takeAll = (steps: Iterator<void>) => {
    let taken = 0;
    while (!steps.next().done) taken++;
    return taken;
  };

  it.each(["utf16", "latin1"] as const)("leave the text unchanged for every starting state under %s counting", (counting) => {
    for (const [name, state] of startingStates()) {
      takeAll(storedTextSteps(state, counting));
      expect({ name, same: assembledStoredText(state, counting) === storedText(state, counting) }).toEqual({ name, same: true });
    }
  });

  it("take a long conversation a run at a time, and nothing more once its text is kept", () => {
    const messages = Array.from({ length: 3000 }, (_, i): Message => ({ id: `m_${i}`, authorId: "u_x", text: `t\u00e9 ${i}`, ts: i }));
    const state = { ...createSeedState(), messages: { "channel:c_general": messages } };
    expect(takeAll(storedTextSteps(state, "latin1"))).toBeGreaterThanOrEqual(3000 / 256);
    expect(takeAll(storedTextSteps(state, "latin1"))).toBe(0);
  });

  it.each<[string, (state: WorkspaceState) => WorkspaceState]>([
    ["a value with its own toJSON", (state) => ({ ...state, users: [{ toJSON: () => "me" } as never] })],
    [
      "a cycle in a message",
      (state) => {
        const message: Record<string, unknown> = { id: "m" };
        message.self = message;
        return { ...state, messages: { x: [message as never] } };
      },
    ],
  ])("end early on %s, leaving the assembled text to meet it", (_name, make) => {
    const state = make(createSeedState());
    expect(() => takeAll(storedTextSteps(state))).not.toThrow();
    let expected: string | Error;
    try {
      expected = storedText(state);
    } catch (error) {
      expected = error as Error;
    }
    if (typeof expected === "string") expect(assembledStoredText(state)).toBe(expected);
    else expect(() => assembledStoredText(state)).toThrow(expected.message);
  });
});
