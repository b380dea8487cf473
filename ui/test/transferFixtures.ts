// Workspaces for the import and export tests.
import type { WorkspaceState } from "../src/store/model";

/** An empty workspace named "W", with the given members replaced. */
export function minimalState(overrides: Partial<WorkspaceState> = {}): WorkspaceState {
  return {
    workspace: { name: "W", logo: null },
    users: [],
    channels: [],
    dmGroups: [],
    currentUserId: "",
    messages: {},
    ...overrides,
  };
}

/** One user, one channel, no group conversation and one message: the summary reads 1, 1, 0 and 1. */
export const ONE_OF_EACH: WorkspaceState = {
  workspace: { name: "Solo Studio", logo: null },
  users: [{ id: "u_solo", name: "solo", displayName: "Solo", title: "", avatarColor: "#2eb67d", avatar: null, status: "active" }],
  channels: [{ id: "c_only", name: "only", topic: "", isPrivate: false, memberIds: ["u_solo"] }],
  dmGroups: [],
  currentUserId: "u_solo",
  messages: { "channel:c_only": [{ id: "m_1", authorId: "u_solo", text: "hi", ts: 1 }] },
};
