import type { StoredUser } from "../../store/model";
import { Avatar } from "./Avatar";
import { scaled } from "./scale";

export interface DmBadgeProps {
  /** The conversation's members other than the current user. */
  others: readonly StoredUser[];
  size?: number;
}

/** One other person: their avatar with status; otherwise a tile counting the others. */
export function DmBadge({ others, size = 20 }: DmBadgeProps) {
  if (others.length === 1) return <Avatar user={others[0]} size={size} showStatus />;
  return (
    <span
      className="dm-badge"
      title={`${others.length} people`}
      style={{ width: size, height: size, fontSize: scaled(0.55, size) }}
      data-initials={others.length}
    />
  );
}
