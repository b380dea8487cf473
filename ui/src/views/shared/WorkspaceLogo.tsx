import { isImageDataUrl } from "./image";
import { scaled } from "./scale";
import { initialsOf, textOf } from "./text";

export interface WorkspaceLogoProps {
  name: string;
  logo: string | null;
  size?: number;
  radius?: number;
}

/** The workspace's logo image, or its initials on the aubergine gradient. */
export function WorkspaceLogo({ name, logo, size = 38, radius }: WorkspaceLogoProps) {
  const corner = radius ?? Math.max(6, scaled(0.26, size));
  const label = textOf(name);
  if (isImageDataUrl(logo)) {
    return (
      <img
        className="ws-logo-img"
        src={logo}
        alt={label}
        width={size}
        height={size}
        style={{ width: size, height: size, borderRadius: corner }}
        draggable={false}
      />
    );
  }
  return (
    <span
      className="ws-logo-fallback"
      title={label || undefined}
      style={{ width: size, height: size, borderRadius: corner, fontSize: scaled(0.36, size) }}
      data-initials={initialsOf(label)}
    />
  );
}
