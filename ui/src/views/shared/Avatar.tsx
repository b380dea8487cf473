import type { StoredUser } from "../../store/model";
import { hasOwn, userText } from "../../store/records";
import { isImageDataUrl } from "./image";
import { scaled } from "./scale";
import { initialsOf, STATUS_LABELS } from "./text";

export interface AvatarProps {
  user: StoredUser;
  size?: number;
  showStatus?: boolean;
}

/** A user's photo or initials tile, optionally with a status dot at the lower right. */
export function Avatar({ user, size = 36, showStatus = false }: AvatarProps) {
  const displayName = userText(user, "displayName");
  const avatar = userText(user, "avatar");
  const photo = isImageDataUrl(avatar) ? avatar : null;
  const radius = Math.max(4, scaled(0.18, size));
  const status = userText(user, "status");
  // A status outside the known three (only possible in an imported file) has no colour, so no dot.
  const knownStatus = hasOwn(STATUS_LABELS, status);
  return (
    <span
      className="avatar"
      title={displayName || undefined}
      data-initials={photo ? undefined : initialsOf(displayName || userText(user, "name"))}
      style={{
        width: size,
        height: size,
        borderRadius: radius,
        fontSize: scaled(0.4, size),
        // backgroundColor accepts colours only, so a stored value can never pull in an image.
        backgroundColor: photo ? "transparent" : userText(user, "avatarColor"),
      }}
    >
      {photo && <img className="avatar-img" src={photo} alt={displayName} style={{ borderRadius: radius }} draggable={false} />}
      {showStatus && knownStatus && <span className={`avatar-status status-${status}`} />}
    </span>
  );
}
