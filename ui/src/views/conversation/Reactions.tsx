import type { StoredReactions } from "../../store/model";
import type { Identified } from "../../store/records";
import { reactorsOf, userText } from "../../store/records";

export interface ReactionsProps {
  reactions: StoredReactions;
  usersById: ReadonlyMap<string, Identified>;
  currentUserId: string;
  onToggle(emoji: string): void;
}

function reactorName(id: unknown, usersById: ReadonlyMap<string, Identified>): string {
  const user = typeof id === "string" ? usersById.get(id) : undefined;
  return user ? userText(user, "displayName") : String(id);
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
