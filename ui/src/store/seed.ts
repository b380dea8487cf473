// The workspace shown when there is nothing of the user's own yet: at the first
// start, after an unusable stored entry, and after a reset.
import type { Channel, DmGroup, Message, User, UserStatus, WellFormedState } from "./model";
import { channelKey, dmKey, newId } from "./model";

const MINUTE = 60_000;

type SeedUser = [id: string, name: string, displayName: string, title: string, color: string, status: UserStatus];

const SEED_USERS: readonly SeedUser[] = [
  ["u_tamsin", "tamsin", "Tamsin Vale", "Engineering Lead", "#e01e5a", "active"],
  ["u_odile", "odile", "Odile Marsh", "Principal Engineer", "#2eb67d", "active"],
  ["u_rufus", "rufus", "Rufus Penhale", "Research", "#36c5f0", "away"],
  ["u_juniper", "juniper", "Juniper Acre", "Data Science", "#ecb22e", "dnd"],
  ["u_casimir", "casimir", "Casimir Holt", "Infrastructure", "#7c3aed", "active"],
  ["u_wren", "wren", "Wren Ashby", "Networking", "#0ea5e9", "away"],
];

/** [author, text, minutes before the reference time] */
type SeedMessage = [authorId: string, text: string, minutesAgo: number];

export function createSeedState(): WellFormedState {
  const now = Date.now();

  const users: User[] = SEED_USERS.map(([id, name, displayName, title, avatarColor, status]) => ({
    id,
    name,
    displayName,
    title,
    avatarColor,
    avatar: null,
    status,
  }));

  const channel = (id: string, name: string, topic: string, memberIds: string[]): Channel => ({
    id,
    name,
    topic,
    isPrivate: false,
    memberIds,
  });
  const channels: Channel[] = [
    channel(
      "c_general",
      "general",
      "Company-wide announcements and work-based matters",
      users.map((u) => u.id),
    ),
    channel("c_random", "random", "Non-work banter and water-cooler chat", ["u_tamsin", "u_odile", "u_rufus", "u_casimir"]),
    channel("c_engineering", "engineering", "Builds, bugs, and ship-it energy", ["u_tamsin", "u_odile", "u_casimir", "u_wren"]),
    channel("c_design", "design", "Pixels, prototypes, and critique", ["u_tamsin", "u_juniper", "u_wren"]),
  ];

  const dmGroups: DmGroup[] = [
    { id: "d_planning", memberIds: ["u_tamsin", "u_odile", "u_rufus"] },
    { id: "d_launch", memberIds: ["u_tamsin", "u_odile", "u_rufus", "u_juniper"] },
    { id: "d_infra", memberIds: ["u_tamsin", "u_casimir", "u_wren"] },
  ];

  const conversations: [key: string, messages: SeedMessage[]][] = [
    [
      channelKey("c_general"),
      [
        ["u_odile", "Morning team! Reminder we demo the new build at 3pm.", 300],
        ["u_tamsin", "I'll have the release notes ready beforehand.", 270],
        ["u_juniper", "Numbers from last sprint are in the design channel \u{1F4C8}", 180],
      ],
    ],
    [
      channelKey("c_random"),
      [
        ["u_rufus", "Anyone up for coffee? \u2615", 120],
        ["u_odile", "Always.", 108],
      ],
    ],
    [
      channelKey("c_engineering"),
      [
        ["u_tamsin", "Pushed the fix for the message scroll jump. Please pull.", 60],
        ["u_casimir", "Pulled \u2014 CI is green. Tagging a build.", 50],
      ],
    ],
    [channelKey("c_design"), [["u_juniper", "New avatar palette looks great against the aubergine sidebar.", 30]]],
    [
      dmKey(["u_tamsin", "u_odile"]),
      [
        ["u_odile", "Can you review my PR when you get a sec?", 40],
        ["u_tamsin", "On it \u{1F44D}", 38],
      ],
    ],
    [
      dmKey(dmGroups[0].memberIds),
      [
        ["u_odile", "Planning sync moved to 2pm \u2014 works for everyone?", 90],
        ["u_rufus", "Works for me.", 88],
        ["u_tamsin", "\u{1F44D} see you both there", 80],
      ],
    ],
    [dmKey(dmGroups[1].memberIds), [["u_juniper", "Launch checklist is at 90%. Two items left on my side.", 25]]],
    [dmKey(dmGroups[2].memberIds), [["u_casimir", "Migrating the cache nodes tonight \u2014 expect a blip.", 15]]],
  ];

  const messages: Record<string, Message[]> = {};
  for (const [key, rows] of conversations) {
    messages[key] = rows.map(([authorId, text, minutesAgo]) => ({
      id: newId("m"),
      authorId,
      text,
      ts: now - minutesAgo * MINUTE,
    }));
  }

  return {
    workspace: { name: "Fernwick HQ", logo: null },
    users,
    channels,
    dmGroups,
    currentUserId: "u_tamsin",
    messages,
  };
}
