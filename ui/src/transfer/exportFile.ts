// The export of the whole workspace: an export document written as two-space
// indented JSON and saved through the platform (the host's save dialog, or a
// download in a browser).
import type { PlatformServices } from "../platform/services";
import { formatJson } from "../store/jsonText";
import type { WorkspaceState } from "../store/model";

export const EXPORT_VERSION = 4;

export interface ExportDocument {
  app: "murmurel";
  version: number;
  /** ISO 8601 in UTC with milliseconds, e.g. 2025-03-14T09:26:53.589Z. */
  exportedAt: string;
  state: WorkspaceState;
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
 * Writes the workspace to a file named after it. Resolves true once written
 * or handed over, false when the save dialog was cancelled; rejects with the
 * platform's failure.
 */
export async function exportWorkspace(state: WorkspaceState, platform: PlatformServices): Promise<boolean> {
  return await platform.saveTextFile(exportText(state), exportFileName(state.workspace.name));
}
