import type { StoredUser } from "../../store/model";
import { Avatar } from "./Avatar";

const SHOWN = 3;

/** The member chip of a channel header: three faces and the count. Pressing it does nothing. */
export function Facepile({ members }: { members: readonly StoredUser[] }) {
  const label = `${members.length} members`;
  return (
    <button type="button" className="facepile" title={label} aria-label={label}>
      <span className="facepile-avatars">
        {members.slice(0, SHOWN).map((member, index) => (
          <span className="facepile-slot" key={index}>
            <Avatar user={member} size={24} />
          </span>
        ))}
      </span>
      <span className="facepile-count">{members.length}</span>
    </button>
  );
}
