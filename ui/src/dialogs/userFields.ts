// Rules of the user form: how the typed entries become a User's fields, and
// the status vocabulary it offers.
import type { User, UserStatus } from "../store/model";
import { hasOwn } from "../store/records";
import { STATUS_LABELS } from "../views/shared/text";

export const STATUS_OPTIONS: readonly UserStatus[] = ["active", "away", "dnd"];

/** The app's label for the three statuses; any other value is shown with its first letter in upper case. */
export function statusLabel(status: string): string {
  if (hasOwn(STATUS_LABELS, status)) return STATUS_LABELS[status as UserStatus];
  const [first = "", ...rest] = status;
  return first.toUpperCase() + rest.join("");
}

/** The user name to store: "@" and white space dropped, lower case; empty falls back to the full name's first word. */
export function normalizeUserName(typed: string, fullName: string): string {
  let name = typed.trim();
  if (name.startsWith("@")) name = name.slice(1);
  name = name.replace(/\s+/g, "").toLowerCase();
  if (name !== "") return name;
  const [firstWord = ""] = fullName.trim().split(/\s+/);
  return firstWord.toLowerCase();
}

export interface UserFormEntries {
  fullName: string;
  userName: string;
  title: string;
  status: string;
  avatarColor: string;
  photo: string | null;
}

export type UserFields = Omit<User, "id">;

/** The six fields a submit hands back, or the message that stops it. */
export function userFieldsFrom(entries: UserFormEntries): { fields: UserFields } | { error: string } {
  const displayName = entries.fullName.trim();
  if (displayName === "") return { error: "Full name is required." };
  return {
    fields: {
      displayName,
      name: normalizeUserName(entries.userName, displayName),
      title: entries.title.trim(),
      // An imported status outside the three is kept as it was rather than
      // silently changed by an unrelated edit.
      status: entries.status as UserStatus,
      avatarColor: entries.avatarColor,
      avatar: entries.photo ? entries.photo : null,
    },
  };
}
