// Store benchmark workload, bundled by store-bench.mjs and run both in Node
// (the transition function alone) and in Chromium (a whole change against a
// real localStorage, beside the floor of serialising and writing the state).
import { browserStorage } from "../src/platform/browser";
import type { Action } from "../src/store/actions";
import type { Channel, DmGroup, Message, User, WorkspaceState } from "../src/store/model";
import { channelKey, dmKey } from "../src/store/model";
import { createOperations } from "../src/store/operations";
import { STORAGE_KEY } from "../src/store/persistence";
import { storedText } from "../test/plainPersistence";
import { assembledStoredText } from "../src/store/storedTextCache";
import { applyAction } from "../src/store/reducer";
import { createStore } from "../src/store/store";
import { seededRandom } from "../test/seededRandom";

export interface WorkloadOptions {
  messages: number;
  conversations: number;
  /** Total size of image data URLs (avatars and logo), in bytes of text. */
  imageBytes: number;
}

export type ChangeName = "sendMessage" | "toggleReaction" | "editUser";
export const CHANGES: ChangeName[] = ["sendMessage", "toggleReaction", "editUser"];

const USER_COUNT = 24;
const IMAGE_HOLDERS = 12;

function imageDataUrl(textBytes: number, next: () => number): string {
  const prefix = "data:image/jpeg;base64,";
  const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const length = Math.max(4, Math.floor((textBytes - prefix.length) / 4) * 4);
  const chars = new Array<string>(length);
  for (let i = 0; i < length; i++) chars[i] = ALPHABET[Math.floor(next() * 64)];
  return prefix + chars.join("");
}

const WORDS =
  "the build is green ship it after lunch review my branch please coffee later standup moved deploy tonight numbers look good".split(
    " ",
  );

export function buildWorkspace(options: WorkloadOptions): WorkspaceState {
  const next = seededRandom(options.messages * 31 + options.conversations + (options.imageBytes > 0 ? 7 : 0));
  const imageEach = options.imageBytes > 0 ? Math.floor(options.imageBytes / (IMAGE_HOLDERS + 1)) : 0;

  const users: User[] = [];
  for (let i = 0; i < USER_COUNT; i++) {
    users.push({
      id: `u_${i}`,
      name: `user${i}`,
      displayName: `User Number ${i}`,
      title: "Engineer",
      avatarColor: "#2eb67d",
      avatar: imageEach > 0 && i < IMAGE_HOLDERS ? imageDataUrl(imageEach, next) : null,
      status: "active",
    });
  }
  const userId = () => users[Math.floor(next() * USER_COUNT)].id;

  const channelCount = Math.round(options.conversations * 0.75);
  const channels: Channel[] = [];
  const dmGroups: DmGroup[] = [];
  const keys: string[] = [];
  for (let i = 0; i < channelCount; i++) {
    channels.push({ id: `c_${i}`, name: `channel-${i}`, topic: "", isPrivate: false, memberIds: users.slice(0, 8).map((u) => u.id) });
    keys.push(channelKey(`c_${i}`));
  }
  for (let i = channelCount; i < options.conversations; i++) {
    const memberIds = [users[i % USER_COUNT].id, users[(i + 1) % USER_COUNT].id, users[(i + 5) % USER_COUNT].id];
    dmGroups.push({ id: `d_${i}`, memberIds });
    keys.push(dmKey(memberIds));
  }

  const messages: Record<string, Message[]> = {};
  for (const key of keys) messages[key] = [];
  const start = 1_700_000_000_000;
  for (let i = 0; i < options.messages; i++) {
    const words = 4 + Math.floor(next() * 14);
    const text = Array.from({ length: words }, () => WORDS[Math.floor(next() * WORDS.length)]).join(" ");
    const plain: Message = { id: `m_bench_${i}`, authorId: userId(), text, ts: start + i * 60_000 };
    const edited = next() < 0.05 ? { ...plain, editedTs: plain.ts + 30_000 } : plain;
    const message = next() < 0.15 ? { ...edited, reactions: { "👍": [userId()], "🎉": [userId(), userId()] } } : edited;
    messages[keys[i % keys.length]].push(message);
  }

  return {
    workspace: { name: "Bench Workspace", logo: imageEach > 0 ? imageDataUrl(imageEach, next) : null },
    users,
    channels,
    dmGroups,
    currentUserId: users[0].id,
    messages,
  };
}

/** The key of a conversation in the middle of the workspace, and a message in the middle of it. */
function target(state: WorkspaceState): { key: string; messageId: string } {
  const keys = Object.keys(state.messages);
  const key = keys[Math.floor(keys.length / 2)];
  // The bench's own workspace: every list and record has its shape.
  const list = state.messages[key] as Message[];
  return { key, messageId: list.length > 0 ? list[Math.floor(list.length / 2)].id : "m_none" };
}

/** The i-th action of a change; alternating so that repeated changes stay the same size. */
function changeAction(state: WorkspaceState, change: ChangeName, i: number): Action {
  const { key, messageId } = target(state);
  switch (change) {
    case "sendMessage":
      return {
        type: "sendMessage",
        key,
        message: { id: `m_new_${i}`, authorId: "u_0", text: "A new message in the bench", ts: 1_800_000_000_000 + i },
      };
    case "toggleReaction":
      return { type: "toggleReaction", key, messageId, emoji: "🚀", userId: "u_0" };
    case "editUser":
      return { type: "editUser", user: { ...(state.users[3] as User), title: i % 2 === 0 ? "Staff Engineer" : "Engineer" } };
  }
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

/** Microseconds per applyAction, the median over several batches, each applied to the same state. */
export function measureApply(state: WorkspaceState, change: ChangeName, batches = 9, perBatch = 200): number {
  const actions = Array.from({ length: perBatch }, (_, i) => changeAction(state, change, i));
  let sink = 0;
  for (const action of actions) sink += applyAction(state, action) === state ? 1 : 0; // warm-up
  const samples: number[] = [];
  for (let b = 0; b < batches; b++) {
    const t0 = performance.now();
    for (const action of actions) sink += applyAction(state, action) === state ? 1 : 0;
    samples.push(((performance.now() - t0) * 1000) / perBatch);
  }
  if (sink > 0) throw new Error("an action returned the old state");
  return median(samples);
}

export interface StorageRow {
  stateChars: number;
  refused: boolean;
  /** Median milliseconds of the whole change: store operation, applyAction and saveState. */
  changeMs: number;
  /** Median milliseconds of a bare localStorage.setItem of a text of the stored state's size. */
  floorMs: number;
}

/** Runs in the browser: whole changes through the store against real localStorage. */
export function measureStorage(options: WorkloadOptions, change: ChangeName, rounds: number): StorageRow {
  localStorage.clear();
  const state = buildWorkspace(options);
  // Written as the store writes it, so that "refused" means the store's own
  // writes are refused.
  let refused = false;
  try {
    localStorage.setItem(STORAGE_KEY, storedText(state));
  } catch {
    refused = true;
  }
  const store = createStore(browserStorage);
  if (refused) store.dispatch({ type: "replaceState", state });
  const operations = createOperations(store);
  const { key, messageId } = target(store.getState());

  const run = (i: number) => {
    switch (change) {
      case "sendMessage":
        return operations.sendMessage(key, `A new message in the bench ${i}`);
      case "toggleReaction":
        return operations.toggleReaction(key, messageId, "🚀");
      case "editUser": {
        const user = store.getState().users[3] as User;
        return operations.editUser({ ...user, title: i % 2 === 0 ? "Staff Engineer" : "Engineer" });
      }
    }
  };
  // The floor writes a text of the stored state's size that differs from the
  // value held (the text with a space before or after it), since an engine
  // may skip a write of the value it holds.
  const floorText = storedText(store.getState());
  let floorWrites = 0;
  const floor = () => {
    try {
      localStorage.setItem(STORAGE_KEY, floorWrites++ % 2 === 0 ? `${floorText} ` : ` ${floorText}`);
    } catch {
      // Refused: measured all the same, as the store's own write is.
    }
  };

  const changes: number[] = [];
  const floors: number[] = [];
  for (let i = 0; i < rounds + 2; i++) {
    // Alternate which goes first so that neither always meets a warm cache.
    const order = i % 2 === 0 ? ["change", "floor"] : ["floor", "change"];
    for (const which of order) {
      const t0 = performance.now();
      if (which === "change") run(i);
      else floor();
      const elapsed = performance.now() - t0;
      if (i >= 2) (which === "change" ? changes : floors).push(elapsed);
    }
  }
  localStorage.clear();
  return { stateChars: JSON.stringify(store.getState()).length, refused, changeMs: median(changes), floorMs: median(floors) };
}

export interface WriteRow {
  stateChars: number;
  refused: boolean;
  /** Median milliseconds of the text made whole (`storedText`) and written. */
  plainMs: number;
  /** Median milliseconds of the text assembled from kept pieces and written. */
  incrementalMs: number;
  /** The parts of one write: the whole text made, the text assembled, the bare setItem of it. */
  stringifyMs: number;
  assembleMs: number;
  setItemMs: number;
}

/**
 * Runs in the browser: one write after a change (a send or a reaction in the
 * middle conversation, alternately), the entry text made whole as before and
 * assembled from kept pieces as now, side by side on the same states.
 */
export function measureWrite(options: WorkloadOptions, rounds: number): WriteRow {
  localStorage.clear();
  let state = buildWorkspace(options);
  assembledStoredText(state); // the first write of a session meets nothing kept
  const plain: number[] = [];
  const incremental: number[] = [];
  const stringify: number[] = [];
  const assemble: number[] = [];
  const setItem: number[] = [];
  let refused = false;
  const write = (text: string) => {
    try {
      localStorage.setItem(STORAGE_KEY, text);
    } catch {
      refused = true; // measured all the same, as the store's own write is
    }
  };
  const time = (work: () => void) => {
    // The engine may skip writing a value equal to the stored one.
    localStorage.removeItem(STORAGE_KEY);
    const t0 = performance.now();
    work();
    return performance.now() - t0;
  };
  for (let i = 0; i < rounds + 2; i++) {
    state = applyAction(state, changeAction(state, i % 2 === 0 ? "sendMessage" : "toggleReaction", i));
    let text = "";
    const samples = [
      () => plain.push(time(() => write(storedText(state)))),
      () => incremental.push(time(() => write(assembledStoredText(state)))),
      () => stringify.push(time(() => void (text = JSON.stringify(state)))),
      () => setItem.push(time(() => write(text))),
    ];
    // Alternate the order so that neither way always meets a warm cache.
    if (i % 2 === 0) samples.forEach((sample) => sample());
    else [samples[2], samples[3], samples[1], samples[0]].forEach((sample) => sample());
    if (i < 2) for (const list of [plain, incremental, stringify, setItem]) list.pop();
  }
  // Assembling alone, on fresh changes so that the change's own pieces are made.
  for (let i = 0; i < rounds; i++) {
    state = applyAction(state, changeAction(state, i % 2 === 0 ? "sendMessage" : "toggleReaction", i));
    assemble.push(time(() => void assembledStoredText(state)));
  }
  localStorage.clear();
  return {
    stateChars: JSON.stringify(state).length,
    refused,
    plainMs: median(plain),
    incrementalMs: median(incremental),
    stringifyMs: median(stringify),
    assembleMs: median(assemble),
    setItemMs: median(setItem),
  };
}

/**
 * Runs in the browser: the longest value localStorage accepts under the
 * workspace key, in characters, for text of "a"s followed by `tail`. An
 * engine may count a string with any character beyond Latin-1 at two bytes
 * per character, so the probe is made with and without such a tail.
 */
export function probeQuota(tail: string): number {
  const fits = (length: number) => {
    try {
      localStorage.clear();
      localStorage.setItem(STORAGE_KEY, "a".repeat(length) + tail);
      return true;
    } catch {
      return false;
    } finally {
      localStorage.clear();
    }
  };
  let low = 0;
  let high = 16 * 1024 * 1024;
  while (high - low > 1) {
    const mid = Math.floor((low + high) / 2);
    if (fits(mid)) low = mid;
    else high = mid;
  }
  return low + tail.length;
}

// ---------------------------------------------------------------------------
// Capacity: how much of each kind of workspace fits in each engine's local
// storage, with the entry written as before (every character beyond Latin-1
// escaped, the string left as the engine made it) and as now (`storedText`
// for the engine's counting, Latin-1 text rebuilt as an 8-bit string).

export type TextKind = "Latin" | "Cyrillic" | "CJK" | "emoji-heavy";
export const TEXT_KINDS: TextKind[] = ["Latin", "Cyrillic", "CJK", "emoji-heavy"];

const SAMPLES: Record<TextKind, string> = {
  Latin: "The build is green, ship it after lunch; caf\u00e9 at four?",
  Cyrillic:
    "\u0421\u0431\u043e\u0440\u043a\u0430 \u0437\u0435\u043b\u0451\u043d\u0430\u044f, \u0432\u044b\u043a\u0430\u0442\u044b\u0432\u0430\u0435\u043c \u043f\u043e\u0441\u043b\u0435 \u043e\u0431\u0435\u0434\u0430; \u043a\u043e\u0444\u0435 \u0432 \u0447\u0435\u0442\u044b\u0440\u0435?",
  CJK: "\u6784\u5efa\u5df2\u901a\u8fc7\uff0c\u5348\u996d\u540e\u53d1\u5e03\uff1b\u56db\u70b9\u559d\u5496\u5561\uff1f",
  "emoji-heavy": "\u{1F389}\u{1F680} shipped \u{1F44D}\u{1F525}\u{1F440} lunch \u{1F64F}\u{1F355}\u2615",
};

/** The bytes of a 2,097,152-byte photo as a data URL, the user form's limit. */
const PHOTO_URL_LENGTH = "data:image/png;base64,".length + Math.ceil(2_097_152 / 3) * 4;

/** A seed-sized workspace (6 users, 4 channels) with `messages` messages of one kind and `photos` 2 MB photos. */
export function capacityWorkspace(kind: TextKind, messages: number, photos: number): WorkspaceState {
  const users: User[] = Array.from({ length: 6 }, (_, i) => ({
    id: `u_${i}`,
    name: `user${i}`,
    displayName: `User ${i}`,
    title: "",
    avatarColor: "#2eb67d",
    avatar: i < photos ? `data:image/png;base64,${"A".repeat(PHOTO_URL_LENGTH - 22)}` : null,
    status: "active",
  }));
  const channels: Channel[] = Array.from({ length: 4 }, (_, i) => ({
    id: `c_${i}`,
    name: `channel-${i}`,
    topic: "",
    isPrivate: false,
    memberIds: users.map((u) => u.id),
  }));
  const lists: Record<string, Message[]> = {};
  for (const channel of channels) lists[channelKey(channel.id)] = [];
  const keys = Object.keys(lists);
  for (let i = 0; i < messages; i++) {
    lists[keys[i % keys.length]].push({
      id: `m_lx3k9q_${i}`,
      authorId: `u_${i % 6}`,
      text: SAMPLES[kind],
      ts: 1_750_000_000_000 + i * 60_000,
    });
  }
  return { workspace: { name: "Capacity", logo: null }, users, channels, dmGroups: [], currentUserId: "u_0", messages: lists };
}

export interface EngineModel {
  name: string;
  /** Bytes an origin may hold, key included. */
  quotaBytes: number;
  /** Bytes charged for the entry (key included) as written before and now. */
  before(state: WorkspaceState): number;
  now(state: WorkspaceState): number;
}

const KEY_LENGTH = STORAGE_KEY.length;
// eslint-disable-next-line no-control-regex -- the Latin-1 range starts at U+0000 on purpose
const BEYOND = /[^\u0000-\u00ff]/;
const escapedText = (state: WorkspaceState) =>
  // eslint-disable-next-line no-control-regex -- the Latin-1 range starts at U+0000 on purpose
  JSON.stringify(state).replace(/[^\u0000-\u00ff]/g, (u) => `\\u${u.charCodeAt(0).toString(16).padStart(4, "0")}`);

/**
 * The engines as measured (store-bench.mjs probes Chromium; webkit-quota.c
 * WebKitGTK): Chromium charges two bytes per UTF-16 code unit of key and value
 * against 10 MiB; WebKitGTK charges one byte per character of an 8-bit string
 * and two of a 16-bit one against 5 MiB. Before, the WebKitGTK entry was a
 * 16-bit string from the first restart on (text read back from storage and
 * everything JSON made from it), and from the first write whenever the plain
 * text held any character beyond Latin-1 (the escaping kept the 16 bits).
 */
export function engineModels(chromiumQuotaChars: number): EngineModel[] {
  return [
    {
      name: "Chromium",
      quotaBytes: 2 * (chromiumQuotaChars + KEY_LENGTH),
      before: (state) => 2 * (escapedText(state).length + KEY_LENGTH),
      now: (state) => 2 * (storedText(state, "utf16").length + KEY_LENGTH),
    },
    {
      name: "WebKitGTK",
      quotaBytes: 5 * 1024 * 1024,
      before: (state) => 2 * (escapedText(state).length + KEY_LENGTH),
      now: (state) => {
        const text = storedText(state, "latin1");
        return (BEYOND.test(text) ? 2 : 1) * (text.length + KEY_LENGTH);
      },
    },
  ];
}

/** The most messages (or photos) of one kind for which `cost` stays within `quota`. */
export function largestFitting(
  build: (n: number) => WorkspaceState,
  cost: (state: WorkspaceState) => number,
  quota: number,
  most: number,
): number {
  if (cost(build(0)) > quota) return 0;
  let low = 0;
  let high = most;
  while (high - low > 1) {
    const mid = Math.floor((low + high) / 2);
    if (cost(build(mid)) <= quota) low = mid;
    else high = mid;
  }
  return low;
}
