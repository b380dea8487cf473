import { memo } from "react";
import type { Message, User } from "../../store/model";
import { reactionsOf } from "../../store/records";
import { Avatar } from "../shared/Avatar";
import { IconDots, IconEdit, IconSmile } from "../shared/icons";
import { formatMessageTime } from "../shared/text";
import { EmojiPicker } from "./EmojiPicker";
import { isEdited, messageText, messageTs } from "./messageFields";
import { MessageEditor } from "./MessageEditor";
import { Reactions } from "./Reactions";

/** Marks the buttons whose press never counts as a click away from an open picker. */
export const ADD_REACTION_ATTRIBUTE = "data-add-reaction";

/** What a row can ask of the view; one stable object shared by every row of a conversation. */
export interface RowActions {
  pointerEnter(rowId: string): void;
  pointerLeave(rowId: string): void;
  togglePicker(rowId: string): void;
  startEdit(rowId: string): void;
  cancelEdit(): void;
  save(message: Message, text: string): void;
  react(message: Message, emoji: string): void;
  /** Reacts from the picker and closes it. */
  pick(message: Message, emoji: string): void;
}

export interface MessageRowProps {
  message: Message;
  rowId: string;
  /** The author, or undefined when no user has the message's author id. */
  author: User | undefined;
  usersById: ReadonlyMap<string, User>;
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
  const authorName = author ? (typeof author.displayName === "string" ? author.displayName : "") : "Deleted user";

  return (
    <div
      className="message"
      onMouseEnter={() => actions.pointerEnter(rowId)}
      onMouseLeave={() => actions.pointerLeave(rowId)}
    >
      {author ? (
        <Avatar user={author} size={36} />
      ) : (
        <span className="avatar ghost" aria-hidden="true">
          ?
        </span>
      )}
      <div className="message-body">
        <div className="message-meta">
          <span className="message-author">{authorName}</span>
          <span className="message-time">{formatMessageTime(messageTs(message))}</span>
        </div>
        {isEditing ? (
          <MessageEditor
            currentText={text}
            onSave={(edited) => actions.save(message, edited)}
            onCancel={actions.cancelEdit}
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
          {isPickerOpen && <EmojiPicker onPick={(emoji) => actions.pick(message, emoji)} />}
        </div>
      )}
    </div>
  );
});
