// Types of the generated workspaces (largeWorkspace.mjs), for the browser tests.
import type { Channel, User, WorkspaceState } from "../src/store/model";

export function generatedUser(i: number): User;
export function generatedChannel(i: number, memberId: string): Channel;
export function grow(state: WorkspaceState, sizes?: { users?: number; channels?: number; groups?: number }): WorkspaceState;
export function largeWorkspace(options?: { name?: string; users?: number; channels?: number; messages?: number }): WorkspaceState;
