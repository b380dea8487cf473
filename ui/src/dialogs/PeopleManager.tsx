import { useEffect, useId, useMemo, useRef, useState } from "react";
import type { StoredUser } from "../store/model";
import type { Identified } from "../store/records";
import { isIdentified, userText } from "../store/records";
import { useStore, useStoreOperations } from "../store/StoreProvider";
import { Avatar } from "../views/shared/Avatar";
import { Modal } from "../views/shared/Modal";
import { userLabel } from "../views/shared/text";
import { UserForm } from "./UserForm";
import { useRowWindow } from "../views/shared/useRowWindow";
import { statusLabel, type UserFields } from "./userFields";

export interface PeopleManagerProps {
  initialMode: "list" | "add";
  onClose: () => void;
}

type View = { mode: "list"; cameBack: boolean } | { mode: "add" } | { mode: "edit"; user: Identified };

const TITLES = { list: "Manage users", add: "Add user", edit: "Edit user" } as const;
const WIDTHS = { list: 540, add: 460, edit: 460 } as const;
/** Marks a row's "Edit" button. */
const EDIT_ATTRIBUTE = "data-edit-user";
// A row's height before it is measured: a 40 px avatar between 8 px paddings.
const ROW_HEIGHT = 56;
// The height of a windowed list: room for the bar, the list and a confirmation in the dialog.
const LONG_LIST_HEIGHT = "50vh";

/** The second line of a row: handle, title and status, with a dash for what is empty. */
function rowDetails(user: StoredUser): string {
  const title = userText(user, "title");
  const status = statusLabel(userText(user, "status"));
  return `@${userText(user, "name")} \u00b7 ${title || "\u2014"} \u00b7 ${status || "\u2014"}`;
}

/**
 * Lists, adds, edits, deletes and switches users. Escape, the backdrop and
 * the close button end the whole manager from every mode.
 */
export function PeopleManager({ initialMode, onClose }: PeopleManagerProps) {
  const storedUsers = useStore((state) => state.users);
  const currentUserId = useStore((state) => state.currentUserId);
  const { addUser, editUser, deleteUser, switchUser } = useStoreOperations();
  const [view, setView] = useState<View>(initialMode === "add" ? { mode: "add" } : { mode: "list", cameBack: false });
  // Kept across visits to the forms, until confirmed, cancelled or replaced.
  const [pending, setPending] = useState<Identified | null>(null);
  const [confirmRequests, setConfirmRequests] = useState(0);
  const confirmCancelRef = useRef<HTMLButtonElement>(null);
  const addButtonRef = useRef<HTMLButtonElement>(null);
  const confirmTextId = useId();
  const rowNameId = useId();

  const users = useMemo(() => storedUsers.filter(isIdentified), [storedUsers]);
  // Only list mode draws rows, but a hook is called in every mode. A long list
  // scrolls by itself, so the bar above and a confirmation below stay in view.
  // The last row stays drawn: the dialog's Shift+Tab from its start wraps to
  // the last control, which is then the list's real end, not the last row in view.
  const lastRow = useMemo(() => [users.length - 1], [users.length]);
  const rowWindow = useRowWindow({
    count: users.length,
    estimateSize: ROW_HEIGHT,
    gap: 2,
    scroller: "list",
    maxHeight: LONG_LIST_HEIGHT,
    keep: lastRow,
  });
  // The stored record, so the question names the user as last saved.
  const pendingShown = pending === null ? undefined : users.find((user) => user.id === pending.id);

  useEffect(() => {
    // Move to the question the row's "Delete" raised, so the keyboard answers it next.
    if (confirmRequests > 0) confirmCancelRef.current?.focus();
  }, [confirmRequests]);

  const backToList = () => setView({ mode: "list", cameBack: true });
  const leaveAdd = () => (initialMode === "add" ? onClose() : backToList());

  const submitAdd = (fields: UserFields) => {
    addUser(fields);
    leaveAdd();
  };

  const submitEdit = (user: Identified, fields: UserFields) => {
    // The id and anything else the record carries stay as they were.
    editUser({ ...user, ...fields });
    backToList();
  };

  // The pressed "Switch to" leaves its row with the switch: the focus moves
  // first to the row's "Edit", which stays.
  const switchTo = (user: Identified, pressed: HTMLElement) => {
    pressed.closest("li")?.querySelector<HTMLElement>(`[${EDIT_ATTRIBUTE}]`)?.focus();
    switchUser(user.id);
  };

  const askDelete = (user: Identified) => {
    setPending(user);
    setConfirmRequests((count) => count + 1);
  };

  const answerDelete = (confirmed: boolean) => {
    if (confirmed && pendingShown) deleteUser(pendingShown.id);
    setPending(null);
    addButtonRef.current?.focus();
  };

  let content;
  if (view.mode === "add") {
    content = <UserForm submitLabel="Add user" onSubmit={submitAdd} onCancel={leaveAdd} />;
  } else if (view.mode === "edit") {
    const { user } = view;
    content = (
      <UserForm initial={user} submitLabel="Save changes" onSubmit={(fields) => submitEdit(user, fields)} onCancel={backToList} />
    );
  } else {
    const lastUser = users.length === 1;
    content = (
      <>
        <div className="user-manager-bar">
          <span className="muted">{users.length} members</span>
          <button
            ref={addButtonRef}
            type="button"
            className="btn-primary"
            autoFocus={view.cameBack}
            onClick={() => setView({ mode: "add" })}
          >
            + Add user
          </button>
        </div>
        <ul className="user-list" {...rowWindow.listProps}>
          {rowWindow.rows.map(({ index, props }) => {
            const user = users[index];
            const isCurrent = user.id === currentUserId;
            // The row's buttons say whose row they act on through their description.
            const nameId = `${rowNameId}-${index}`;
            return (
              // Ids are not guaranteed unique in an imported file, so the position joins the key.
              <li key={`${index}:${user.id}`} className="user-row" {...props}>
                <Avatar user={user} size={40} showStatus />
                <div className="user-row-main">
                  <div className="user-row-name">
                    <span id={nameId}>{userText(user, "displayName")}</span>
                    {isCurrent && <span className="you-tag">you</span>}
                  </div>
                  <div className="user-row-sub">{rowDetails(user)}</div>
                </div>
                <div className="user-row-actions">
                  {!isCurrent && (
                    <button
                      type="button"
                      className="btn-ghost sm"
                      aria-describedby={nameId}
                      onClick={(event) => switchTo(user, event.currentTarget)}
                    >
                      Switch to
                    </button>
                  )}
                  <button
                    type="button"
                    className="btn-ghost sm"
                    aria-describedby={nameId}
                    {...{ [EDIT_ATTRIBUTE]: "" }}
                    onClick={() => setView({ mode: "edit", user })}
                  >
                    Edit
                  </button>
                  <button
                    type="button"
                    className="btn-ghost sm danger"
                    aria-describedby={nameId}
                    disabled={lastUser}
                    title={lastUser ? "Can't delete the last user" : "Delete user"}
                    onClick={() => askDelete(user)}
                  >
                    Delete
                  </button>
                </div>
              </li>
            );
          })}
          {rowWindow.spacerStyle && <li aria-hidden="true" style={rowWindow.spacerStyle} />}
        </ul>
        {pendingShown && (
          <div className="confirm-bar" role="group" aria-labelledby={confirmTextId}>
            <div id={confirmTextId}>
              Delete <b>{userLabel(pendingShown)}</b>? Their messages stay in the transcript.
            </div>
            <div className="confirm-actions">
              <button ref={confirmCancelRef} type="button" className="btn-ghost sm" onClick={() => answerDelete(false)}>
                Cancel
              </button>
              <button type="button" className="btn-danger sm" onClick={() => answerDelete(true)}>
                Delete
              </button>
            </div>
          </div>
        )}
      </>
    );
  }

  return (
    <Modal title={TITLES[view.mode]} width={WIDTHS[view.mode]} onClose={onClose}>
      {content}
    </Modal>
  );
}
