// Rules for naming a new channel, kept apart from the dialog so they can be
// tested as plain functions.
import type { StoredChannel } from "../store/model";
import { channelText } from "../store/records";

/**
 * The stored form of a typed channel name. The order matters: trimming comes
 * first, so in "# design" the space behind the "#" survives as a hyphen.
 */
export function normalizeChannelName(typed: string): string {
  let name = typed.trim().toLowerCase();
  if (name.startsWith("#")) name = name.slice(1);
  return name.replace(/\s+/g, "-");
}

/**
 * Why `name` (already normalised) cannot be used, or null when it can. The
 * duplicate test compares whole strings exactly, so an imported "General"
 * leaves room for "general".
 */
export function channelNameError(name: string, channels: readonly StoredChannel[]): string | null {
  if (name === "") return "Channel name is required.";
  if (channels.some((channel) => channelText(channel, "name") === name)) return `#${name} already exists.`;
  return null;
}
