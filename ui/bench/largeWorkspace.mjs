// Generated workspaces of a chosen size for the roster benchmark and the
// browser tests: many users, channels, groups or messages.

const COLORS = ["#e01e5a", "#36c5f0", "#2eb67d", "#ecb22e", "#7c3aed", "#0ea5e9", "#f97316", "#14b8a6"];
const STATUSES = ["active", "away", "dnd"];
const TIME0 = 1_700_000_000_000;

const numbered = (i) => String(i + 1).padStart(5, "0");

/** Generated user `i` (0-based): "Person 00001", "@person00001", every fifth without a title. */
export function generatedUser(i) {
  const n = numbered(i);
  return {
    id: `u_gen${n}`,
    name: `person${n}`,
    displayName: `Person ${n}`,
    title: i % 5 === 0 ? "" : `Title ${n}`,
    avatarColor: COLORS[i % COLORS.length],
    avatar: null,
    status: STATUSES[i % STATUSES.length],
  };
}

/** Generated channel `i` (0-based): "channel-00001", every ninth private. */
export function generatedChannel(i, memberId) {
  return { id: `c_gen${numbered(i)}`, name: `channel-${numbered(i)}`, topic: "", isPrivate: i % 9 === 0, memberIds: [memberId] };
}

/**
 * `state` with generated users, channels and three-person groups of the
 * current user appended after its own records.
 */
export function grow(state, { users = 0, channels = 0, groups = 0 } = {}) {
  const added = Array.from({ length: users }, (_, i) => generatedUser(i));
  const all = [...state.users, ...added];
  const others = all.filter((user) => user.id !== state.currentUserId);
  const group = (i) => ({
    id: `d_gen${numbered(i)}`,
    memberIds: [state.currentUserId, others[i % others.length].id, others[(i + 1) % others.length].id],
  });
  return {
    ...state,
    users: all,
    channels: [...state.channels, ...Array.from({ length: channels }, (_, i) => generatedChannel(i, state.currentUserId))],
    dmGroups: [...state.dmGroups, ...Array.from({ length: groups }, (_, i) => group(i))],
  };
}

/**
 * A workspace of `users` users, `channels` channels and `messages` messages
 * spread over the channels, named `name`.
 */
export function largeWorkspace({ name = "Large Co", users = 6, channels = 1, messages = 0 } = {}) {
  const userList = Array.from({ length: users }, (_, i) => generatedUser(i));
  const channelList = Array.from({ length: channels }, (_, i) => generatedChannel(i, userList[0].id));
  const lists = {};
  for (let i = 0; i < messages; i++) {
    const key = `channel:${channelList[i % channels].id}`;
    (lists[key] ??= []).push({
      id: `m_gen${i}`,
      authorId: userList[i % users].id,
      text: `Message ${i}: ${"lorem ipsum dolor sit amet ".repeat(1 + (i % 6))}`.trim(),
      ts: TIME0 + i * 60_000,
    });
  }
  return {
    workspace: { name, logo: null },
    users: userList,
    channels: channelList,
    dmGroups: [],
    currentUserId: userList[0].id,
    messages: lists,
  };
}
