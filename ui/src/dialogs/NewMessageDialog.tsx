import { useMemo, useState } from "react";
import type { Identified } from "../store/records";
import { isIdentified, userText } from "../store/records";
import { useStore, useStoreOperations } from "../store/StoreProvider";
import { Avatar } from "../views/shared/Avatar";
import { Modal } from "../views/shared/Modal";
import { userLabel } from "../views/shared/text";
import { DialogFooter } from "./DialogFooter";
import { useRowWindow } from "../views/shared/useRowWindow";

// A row's height before it is measured: a 28 px avatar, 7 px paddings and a 1 px border.
const ROW_HEIGHT = 44;

export interface NewMessageDialogProps {
  onClose: () => void;
  onStart: (memberIds: string[]) => void;
}

/**
 * Picks one person for a direct message or several for a group. It is not a
 * form: Enter never starts a conversation.
 */
export function NewMessageDialog({ onClose, onStart }: NewMessageDialogProps) {
  const users = useStore((state) => state.users);
  const currentUserId = useStore((state) => state.currentUserId);
  const { ensureDmGroup } = useStoreOperations();
  // User ids in picking order, each at most once.
  const [selection, setSelection] = useState<string[]>([]);

  const people = useMemo(
    () => users.filter((user): user is Identified => isIdentified(user) && user.id !== currentUserId),
    [users, currentUserId],
  );
  const picked = useMemo(() => new Set(selection), [selection]);
  const rowWindow = useRowWindow({ count: people.length, estimateSize: ROW_HEIGHT, gap: 2, scroller: "list" });

  const toggle = (id: string) =>
    setSelection((picked) => (picked.includes(id) ? picked.filter((other) => other !== id) : [...picked, id]));

  const start = () => {
    if (selection.length === 0) return;
    const memberIds = [currentUserId, ...selection];
    // A one-to-one conversation has no record; only groups are stored.
    if (selection.length > 1) ensureDmGroup(memberIds);
    onStart(memberIds);
  };

  return (
    <Modal title="New message" onClose={onClose}>
      <p className="muted compose-hint">Select one person for a direct message, or several for a group.</p>
      <ul className="compose-list" {...rowWindow.listProps}>
        {rowWindow.rows.map(({ index, props }) => {
          const user = people[index];
          const isPicked = picked.has(user.id);
          const label = userLabel(user);
          const handle = `@${userText(user, "name")}`;
          return (
            // Ids are not guaranteed unique in an imported file, so the position joins the key.
            <li key={`${index}:${user.id}`} {...props}>
              <button
                type="button"
                className={isPicked ? "compose-row selected" : "compose-row"}
                aria-pressed={isPicked}
                // Named by the person alone; the avatar's initials would only repeat it.
                aria-label={`${label} ${handle}`}
                onClick={() => toggle(user.id)}
              >
                <Avatar user={user} size={28} showStatus />
                <span className="compose-name">{label}</span>
                <span className="compose-handle">{handle}</span>
                <span className="compose-check" aria-hidden="true">
                  {isPicked ? "\u2713" : ""}
                </span>
              </button>
            </li>
          );
        })}
        {rowWindow.spacerStyle && <li aria-hidden="true" style={rowWindow.spacerStyle} />}
      </ul>
      <DialogFooter
        onCancel={onClose}
        primaryLabel={selection.length > 1 ? "Start group" : "Start message"}
        onPrimary={start}
        primaryDisabled={selection.length === 0}
      />
    </Modal>
  );
}
