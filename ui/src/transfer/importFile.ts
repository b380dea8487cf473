// The import of a workspace file: the file's bytes or text in, the repaired
// state with its summary or the failure to show out. It accepts an export
// document or a bare state, tests only the top-level shape and repairs just
// the current user and missing photos. Pure, so the page and the import's
// worker run the very same steps.
import { decodeText } from "../platform/browser";
import { MAX_NESTING, nestsDeeperThan } from "../store/jsonText";
import type { WorkspaceState } from "../store/model";
import { isJsonObject, isWorkspaceState } from "../store/model";
import { firstUserId, hasId, hasOwn, ownValue } from "../store/records";

export interface ImportSummary {
  workspaceName: string;
  users: number;
  channels: number;
  groupDms: number;
  messages: number;
}

/** Why an import failed: the file could not be read, is not JSON, or holds no workspace. */
export type ImportFailureKind = "unreadable" | "notJson" | "notConfiguration";

export const IMPORT_FAILURE_TEXT: Readonly<Record<ImportFailureKind, string>> = {
  unreadable: "Couldn't read that file.",
  notJson: "That file isn't valid JSON.",
  notConfiguration: "This doesn't look like a Murmurel configuration.",
};

export type ImportFailure = { ok: false; kind: ImportFailureKind; message: string };
export type ImportResult = { ok: true; summary: ImportSummary; state: WorkspaceState } | ImportFailure;

export function importFailure(kind: ImportFailureKind): ImportFailure {
  return { ok: false, kind, message: IMPORT_FAILURE_TEXT[kind] };
}

/**
 * The workspace in a chosen file, repaired, with the counts its confirmation
 * shows. Bytes are decoded as the file reading does (a byte-order mark picks
 * UTF-8, UTF-16LE or UTF-16BE); text is taken as it is.
 */
export function importFile(content: Uint8Array | string): ImportResult {
  const text = typeof content === "string" ? content : decodeText(content);
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return importFailure("notJson");
  }
  const wrapped = isJsonObject(parsed) ? ownValue(parsed, "state") : undefined;
  const candidate = wrapped ? wrapped : parsed;
  if (!isWorkspaceState(candidate)) return importFailure("notConfiguration");
  // JSON nested deeper than a writer can handle would parse here but then
  // fail every save or export. The export writer stops at MAX_NESTING levels
  // of the export file, one more than the state's own (the document around
  // it), well within what JSON.stringify writes in every engine measured
  // (over 4,000 levels in Node, 45,000 in WebKitGTK, 200,000 in Chromium).
  if (nestsDeeperThan(candidate, MAX_NESTING - 1)) return importFailure("notConfiguration");
  const state = repairState(candidate);
  return { ok: true, summary: summarizeState(state), state };
}

// Builds new records rather than changing the parsed ones, and leaves entries
// that are not objects as they are.
function repairState(state: WorkspaceState): WorkspaceState {
  const users = state.users.map((user) => (isJsonObject(user) && !hasOwn(user, "avatar") ? { ...user, avatar: null } : user));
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
