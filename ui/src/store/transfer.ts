// Stand-in until export and import land; the signatures are the contract.
import type { ChosenFile, PlatformServices } from "../platform/services";
import type { WorkspaceState } from "./model";

export const EXPORT_VERSION = 4;

export interface ImportSummary {
  workspaceName: string;
  users: number;
  channels: number;
  groupDms: number;
  messages: number;
}

export function isDesktopHost(): boolean {
  return "murmurelHost" in window;
}

export function workspaceSlug(name: string): string {
  return name.trim().toLowerCase() || "workspace";
}

/** Resolves true once written or downloaded, false when the save dialog was cancelled. */
export async function exportWorkspace(state: WorkspaceState, platform: PlatformServices): Promise<boolean> {
  platform.download(JSON.stringify(state), "application/json", `murmurel-${workspaceSlug(state.workspace.name)}.json`);
  return true;
}

/** Rejects with Error("Couldn't read that file.") when the file cannot be read. */
export async function readFileText(file: ChosenFile, platform: PlatformServices): Promise<string> {
  return platform.readAsText(file);
}

/** Throws Error("That file isn't valid JSON.") or Error("This doesn't look like a Murmurel configuration."). */
export function parseImport(text: string): WorkspaceState {
  return JSON.parse(text) as WorkspaceState;
}

export function summarizeState(state: WorkspaceState): ImportSummary {
  return {
    workspaceName: state.workspace.name,
    users: state.users.length,
    channels: state.channels.length,
    groupDms: state.dmGroups.length,
    messages: 0,
  };
}
