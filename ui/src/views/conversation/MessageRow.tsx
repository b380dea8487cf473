import { memo, useLayoutEffect, useRef, type FocusEvent, type KeyboardEvent } from "react";
import type { Identified } from "../../store/records";
import { isEdited, messageText, messageTs, reactionsOf, userText, type ShownMessage } from "../../store/records";
import { Avatar } from "../shared/Avatar";
import { IconDots, IconEdit, IconSmile } from "../shared/icons";
import { formatMessageTime } from "../shared/text";
import { EmojiPicker } from "./EmojiPicker";
import { MessageEditor } from "./MessageEditor";
import { Reactions } from "./Reactions";

/** Marks the buttons whose press never counts as a click away from an open picker. */
export const ADD_REACTION_ATTRIBUTE = "data-add-reaction";

/** Marks a message row, for moving the keyboard focus between rows. */
export const ROW_ATTRIBUTE = "data-message-row";

/** Marks a row that holds the focus only so the next key goes on from it: it shows no focus state. */
const QUIET_FOCUS_ATTRIBUTE = "data-quiet-focus";

/** What a row can ask of the view; one stable object shared by every row of a conversation. */
export interface RowActions {
  pointerEnter(rowId: string): void;
  pointerLeave(rowId: string): void;
  togglePicker(rowId: string): void;
  startEdit(rowId: string): void;
  cancelEdit(): void;
  save(message: ShownMessage, text: string): void;
  react(message: ShownMessage, emoji: string): void;
  /** Reacts from the picker and closes it. */
  pick(message: ShownMessage, emoji: string): void;
}

export interface MessageRowProps {
  message: ShownMessage;
  rowId: string;
  /** The author, or undefined when no user has the message's author id. */
  author: Identified | undefined;
  usersById: ReadonlyMap<string, Identified>;
  currentUserId: string;
  isPointerRow: boolean;
  isEditing: boolean;
  isPickerOpen: boolean;
  actions: RowActions;
}

/**
 * One message with its author line, text or editor, reactions and action bar.
 * Memoised: the store keeps untouched message records, so a change elsewhere
 * in the conversation leaves this row alone.
 */
export const MessageRow = memo(function MessageRow({
  message,
  rowId,
  author,
  usersById,
  currentUserId,
  isPointerRow,
  isEditing,
  isPickerOpen,
  actions,
}: MessageRowProps) {
  const text = messageText(message);
  const ownMessage = author !== undefined && author.id === currentUserId;
  const showActions = (isPointerRow || isPickerOpen) && !isEditing;
  const authorName = author ? userText(author, "displayName") : "Deleted user";

  // Keyboard focus in a row counts like the pointer over it, so the action
  // bar can be reached with Tab (a mouse press focuses only where the pointer
  // already is). When a press inside the row ends in its own editor or picker
  // closing, the focus would fall to the page: it goes back to the row
  // instead, but quietly, showing neither ring nor bar until the next key
  // pressed there, as the ring of `:focus-visible` stays off after a mouse press.
  const row = useRef<HTMLDivElement>(null);
  const refocus = useRef(false);
  const keepingFocus = (act: () => void) => {
    refocus.current = row.current?.contains(document.activeElement) ?? false;
    act();
  };
  useLayoutEffect(() => {
    if (!refocus.current) return;
    refocus.current = false;
    const element = row.current;
    if (!element || element.contains(document.activeElement)) return;
    element.setAttribute(QUIET_FOCUS_ATTRIBUTE, "");
    element.focus({ preventScroll: true });
    // The bar stays only while the pointer is over the row.
    if (!element.matches(":hover")) actions.pointerLeave(rowId);
  });
  const focusArrives = (event: FocusEvent<HTMLDivElement>) => {
    if (!event.currentTarget.hasAttribute(QUIET_FOCUS_ATTRIBUTE)) actions.pointerEnter(rowId);
  };
  const keyPressed = (event: KeyboardEvent<HTMLDivElement>) => {
    const element = event.currentTarget;
    if (!element.hasAttribute(QUIET_FOCUS_ATTRIBUTE)) return;
    element.removeAttribute(QUIET_FOCUS_ATTRIBUTE);
    actions.pointerEnter(rowId);
  };
  const focusLeaves = (event: FocusEvent<HTMLDivElement>) => {
    if (event.currentTarget.contains(event.relatedTarget)) return;
    event.currentTarget.removeAttribute(QUIET_FOCUS_ATTRIBUTE);
    actions.pointerLeave(rowId);
  };

  return (
    <div
      className="message"
      ref={row}
      tabIndex={-1}
      {...{ [ROW_ATTRIBUTE]: "" }}
      onMouseEnter={() => actions.pointerEnter(rowId)}
      onMouseLeave={() => actions.pointerLeave(rowId)}
      onFocus={focusArrives}
      onBlur={focusLeaves}
      onKeyDown={keyPressed}
    >
      {author ? (
        <Avatar user={author} size={36} />
      ) : (
        <span className="avatar ghost" data-initials="?" />
      )}
      <div className="message-body">
        <div className="message-meta">
          <span className="message-author">{authorName}</span>
          <span className="message-time">{formatMessageTime(messageTs(message))}</span>
        </div>
        {isEditing ? (
          <MessageEditor
            currentText={text}
            onSave={(edited) => keepingFocus(() => actions.save(message, edited))}
            onCancel={() => keepingFocus(actions.cancelEdit)}
          />
        ) : (
          <div className="message-text">
            {text}
            {isEdited(message) && <span className="msg-edited"> (edited)</span>}
          </div>
        )}
        <Reactions
          reactions={reactionsOf(message)}
          usersById={usersById}
          currentUserId={currentUserId}
          onToggle={(emoji) => actions.react(message, emoji)}
        />
      </div>
      {showActions && (
        <div className={isPickerOpen ? "msg-actions picker-open" : "msg-actions"}>
          <button
            type="button"
            className="msg-action-btn"
            title="Add reaction"
            aria-label="Add reaction"
            aria-expanded={isPickerOpen}
            {...{ [ADD_REACTION_ATTRIBUTE]: "" }}
            onClick={() => actions.togglePicker(rowId)}
          >
            <IconSmile size={16} />
          </button>
          {ownMessage && (
            <button
              type="button"
              className="msg-action-btn"
              title="Edit message"
              aria-label="Edit message"
              onClick={() => actions.startEdit(rowId)}
            >
              <IconEdit size={16} />
            </button>
          )}
          <button type="button" className="msg-action-btn" title="More actions" aria-label="More actions">
            <IconDots size={16} />
          </button>
          {isPickerOpen && <EmojiPicker onPick={(emoji) => keepingFocus(() => actions.pick(message, emoji))} />}
        </div>
      )}
    </div>
  );
});
