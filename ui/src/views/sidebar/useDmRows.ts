import { useMemo } from "react";
import type { StoredUser, WorkspaceState } from "../../store/model";
import { isJsonObject, otherMemberIds } from "../../store/model";
import { memberIdsOf, ownValue, usersById, userText } from "../../store/records";
import { userLabel, userListLabel } from "../shared/text";

/** A direct-conversation row: the members it selects, the others it shows, and their label. */
export interface DmRow {
  memberIds: string[];
  others: StoredUser[];
  label: string;
}

/**
 * The Direct messages rows: the current user's groups, then one row per other
 * user. Worked out again only when the users, groups or current user change,
 * so selecting a conversation does not rebuild thousands of rows.
 */
export function useDmRows({ users, dmGroups, currentUserId }: Pick<WorkspaceState, "users" | "dmGroups" | "currentUserId">): {
  groupRows: DmRow[];
  personRows: DmRow[];
} {
  const byId = usersById(users);
  const groupRows = useMemo(
    () =>
      dmGroups
        .map(memberIdsOf)
        .filter((memberIds) => memberIds.includes(currentUserId))
        .map((memberIds) => {
          const others = otherMemberIds(memberIds, currentUserId)
            .map((id) => byId.get(id))
            .filter((user) => user !== undefined);
          return { memberIds, others, label: userListLabel(others) };
        }),
    [dmGroups, currentUserId, byId],
  );
  const personRows = useMemo(
    () =>
      users
        .filter((user) => isJsonObject(user) && ownValue(user, "id") !== currentUserId)
        .map((user) => ({ memberIds: [currentUserId, userText(user, "id")], others: [user], label: userLabel(user) })),
    [users, currentUserId],
  );
  return { groupRows, personRows };
}
