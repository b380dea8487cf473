// Export of the whole workspace to a JSON file and import back from one. The
// import accepts an export document or a bare state, tests only the top-level
// shape and repairs just the current user and missing photos.
import { hostBridge } from "../platform/host";
import type { ChosenFile, PlatformServices } from "../platform/services";
import { formatJson, MAX_NESTING, nestsDeeperThan } from "./jsonText";
import type { WorkspaceState } from "./model";
import { isJsonObject, isWorkspaceState } from "./model";
import { firstUserId, hasId, hasOwn, ownValue } from "./records";

export const EXPORT_VERSION = 4;

export interface ExportDocument {
  app: "murmurel";
  version: number;
  /** ISO 8601 in UTC with milliseconds, e.g. 2025-03-14T09:26:53.589Z. */
  exportedAt: string;
  state: WorkspaceState;
}

export interface ImportSummary {
  workspaceName: string;
  users: number;
  channels: number;
  groupDms: number;
  messages: number;
}

export const READ_FAILED = "Couldn't read that file.";
export const NOT_JSON = "That file isn't valid JSON.";
export const NOT_A_CONFIGURATION = "This doesn't look like a Murmurel configuration.";

/** True when the interface runs inside the desktop host (its command bridge is present). */
export function isDesktopHost(): boolean {
  return hostBridge() !== null;
}

/** The file-name part made from a workspace name: "Fernwick HQ" → "fernwick-hq". */
export function workspaceSlug(name: string): string {
  // toLowerCase is the locale-independent Unicode default mapping, under which
  // "İ" becomes "i" plus a combining dot and the Kelvin sign becomes "k".
  const slug = name
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return slug || "workspace";
}

export function exportFileName(name: string): string {
  return `murmurel-${workspaceSlug(name)}.json`;
}

/** The export document for `state` at `now`. */
export function exportDocument(state: WorkspaceState, now: Date = new Date()): ExportDocument {
  return { app: "murmurel", version: EXPORT_VERSION, exportedAt: now.toISOString(), state };
}

/** The text of an export file: two-space indented JSON without a final line feed. */
export function exportText(state: WorkspaceState, now?: Date): string {
  return formatJson(exportDocument(state, now));
}

/**
 * Writes the workspace to a file. Inside the desktop host the user picks the
 * path in the host's save dialog; elsewhere the text is offered as a download.
 * Resolves true once written or handed over, false when the dialog was
 * cancelled; rejects with the host's failure.
 */
export async function exportWorkspace(state: WorkspaceState, platform: PlatformServices): Promise<boolean> {
  const text = exportText(state);
  const fileName = exportFileName(state.workspace.name);
  const host = hostBridge();
  if (!host) {
    platform.download(text, "application/json", fileName);
    return true;
  }
  const path = await host.invoke("plugin:dialog|save", {
    options: { defaultPath: fileName, filters: [{ name: "Murmurel config", extensions: ["json"] }] },
  });
  if (typeof path !== "string" || path === "") return false;
  await host.invoke("write_file", { path, contents: text });
  return true;
}

/** The whole file as text; rejects with Error("Couldn't read that file.") on any failure. */
export async function readFileText(file: ChosenFile, platform: PlatformServices): Promise<string> {
  try {
    return await platform.readAsText(file);
  } catch {
    throw new Error(READ_FAILED);
  }
}

/**
 * The state in an imported file's text, repaired: the current user falls back
 * to the first user when it names none, and users without a photo get `avatar`
 * null. Throws an Error whose message is the text to show.
 */
export function parseImport(text: string): WorkspaceState {
  return importedState(parseJson(text));
}

/**
 * `parseImport` for text already parsed: `parsed` is its value and `depth`,
 * when known, how deep the text nests at most.
 */
export function importedState(parsed: unknown, depth = Infinity): WorkspaceState {
  const state = stateOf(parsed);
  // JSON nested deeper than a writer can handle would parse here but then fail
  // every save or export. The export writer stops at MAX_NESTING levels of
  // the export file, one more than the state's own (the document around it),
  // well within what JSON.stringify writes in every engine measured (over
  // 4,000 levels in Node, 45,000 in WebKitGTK, 200,000 in Chromium). Walking
  // the depth costs a fraction of writing the file out to find it, and
  // nothing when the text is known to nest less deep than that.
  if (depth > MAX_NESTING - 1 && nestsDeeperThan(state, MAX_NESTING - 1)) throw new Error(NOT_A_CONFIGURATION);
  return state;
}

/**
 * `parseImport` without the writers' depth test: for text that has already
 * passed it elsewhere (the import checks files off the main thread).
 */
export function readImportedState(text: string): WorkspaceState {
  return stateOf(parseJson(text));
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(NOT_JSON);
  }
}

function stateOf(parsed: unknown): WorkspaceState {
  const wrapped = isJsonObject(parsed) ? ownValue(parsed, "state") : undefined;
  const candidate = wrapped ? wrapped : parsed;
  if (!isWorkspaceState(candidate)) throw new Error(NOT_A_CONFIGURATION);
  return repairState(candidate);
}

// Builds new records rather than changing the parsed ones, and leaves entries
// that are not objects as they are.
function repairState(state: WorkspaceState): WorkspaceState {
  const users = state.users.map((user) =>
    isJsonObject(user) && !hasOwn(user, "avatar") ? { ...user, avatar: null } : user,
  );
  let currentUserId = state.currentUserId;
  if (!users.some((user) => hasId(user, currentUserId))) {
    currentUserId = firstUserId(users) ?? currentUserId;
  }
  return { ...state, users, currentUserId };
}

/** The counts shown before an import replaces the workspace. */
export function summarizeState(state: WorkspaceState): ImportSummary {
  let messages = 0;
  for (const list of Object.values(state.messages)) {
    if (Array.isArray(list)) messages += list.length;
  }
  return {
    workspaceName: state.workspace.name,
    users: state.users.length,
    channels: state.channels.length,
    groupDms: state.dmGroups.length,
    messages,
  };
}
