import type { Reactions as ReactionMap, User } from "../../store/model";
import { reactorsOf } from "../../store/records";
import { textOf } from "../shared/text";

export interface ReactionsProps {
  reactions: ReactionMap;
  usersById: ReadonlyMap<string, User>;
  currentUserId: string;
  onToggle(emoji: string): void;
}

function reactorName(id: unknown, usersById: ReadonlyMap<string, User>): string {
  const user = typeof id === "string" ? usersById.get(id) : undefined;
  return user ? textOf(user.displayName) : String(id);
}

/** The chips under a message, one per emoji in the map's order; nothing when there are none. */
export function Reactions({ reactions, usersById, currentUserId, onToggle }: ReactionsProps) {
  const chips = Object.keys(reactions)
    .map((emoji) => ({ emoji, ids: reactorsOf(reactions, emoji) }))
    .filter((chip) => chip.ids.length > 0);
  if (chips.length === 0) return null;
  return (
    <div className="reactions">
      {chips.map(({ emoji, ids }) => {
        const reacted = ids.includes(currentUserId);
        return (
          <button
            key={emoji}
            type="button"
            className={reacted ? "reaction reacted" : "reaction"}
            title={ids.map((id) => reactorName(id, usersById)).join(", ")}
            aria-pressed={reacted}
            onClick={() => onToggle(emoji)}
          >
            <span>{emoji}</span> <span className="reaction-count">{ids.length}</span>
          </button>
        );
      })}
    </div>
  );
}
