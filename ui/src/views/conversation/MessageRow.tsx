import {
  createContext,
  memo,
  useContext,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type ComponentProps,
  type FocusEvent,
  type KeyboardEvent,
  type MouseEvent,
} from "react";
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

/**
 * Marks a row given the focus back after a key: it shows its ring whether or
 * not the engine's `:focus-visible` counts a focus moved by script.
 */
const KEY_FOCUS_ATTRIBUTE = "data-key-focus";

/**
 * The number of messages in the conversation, given while not every row is
 * drawn: each drawn row then states its place in the whole. Read by the rows'
 * outer elements alone, so that a message added or taken away restates the
 * places without drawing any row's content again.
 */
export const MessageCountContext = createContext<number | undefined>(undefined);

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
  /** The message's place in the whole conversation, from 1. */
  position: number;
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
  position,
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
  // already is). When a press inside the row ends in the control it came from
  // going away (the editor or picker closing, the last chip of a reaction
  // taken back), the focus would fall to the page: it goes back to the row
  // instead. After a key it shows there with the bar, as any keyboard focus
  // does; after a pointer press quietly, showing neither ring nor bar until
  // the next key pressed there, as the ring of `:focus-visible` stays off
  // after a mouse press.
  const row = useRef<HTMLDivElement>(null);
  const byKey = useRef(false);
  const refocus = useRef<"shown" | "quiet" | null>(null);
  const keepingFocus = (act: () => void) => {
    const inRow = row.current?.contains(document.activeElement) ?? false;
    refocus.current = !inRow ? null : byKey.current ? "shown" : "quiet";
    act();
  };
  useLayoutEffect(() => {
    const how = refocus.current;
    if (!how) return;
    refocus.current = null;
    const element = row.current;
    if (!element || element.contains(document.activeElement)) return;
    if (how === "shown") {
      element.removeAttribute(QUIET_FOCUS_ATTRIBUTE);
      element.setAttribute(KEY_FOCUS_ATTRIBUTE, "");
      element.focus({ preventScroll: true });
      return;
    }
    element.setAttribute(QUIET_FOCUS_ATTRIBUTE, "");
    element.focus({ preventScroll: true });
    // The bar stays only while the pointer is over the row.
    if (!element.matches(":hover")) actions.pointerLeave(rowId);
  });
  // Opened by a key, the picker takes the focus on its first emoji.
  const [pickerByKey, setPickerByKey] = useState(false);
  const togglePicker = (event: MouseEvent<HTMLButtonElement>) => {
    // A click that a key made has no pointer presses behind it.
    setPickerByKey(event.detail === 0);
    actions.togglePicker(rowId);
  };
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
    event.currentTarget.removeAttribute(KEY_FOCUS_ATTRIBUTE);
    if (event.currentTarget.contains(event.relatedTarget)) return;
    event.currentTarget.removeAttribute(QUIET_FOCUS_ATTRIBUTE);
    actions.pointerLeave(rowId);
  };

  // Named by author, time and text alone, not by the chips and the bar.
  const ids = useId();
  const [authorId, timeId, textId] = [`${ids}-author`, `${ids}-time`, `${ids}-text`];
  const labelledBy = isEditing ? `${authorId} ${timeId}` : `${authorId} ${timeId} ${textId}`;

  return (
    <RowItem
      className="message"
      ref={row}
      position={position}
      aria-labelledby={labelledBy}
      tabIndex={-1}
      {...{ [ROW_ATTRIBUTE]: "" }}
      onMouseEnter={() => actions.pointerEnter(rowId)}
      onMouseLeave={() => actions.pointerLeave(rowId)}
      onFocus={focusArrives}
      onBlur={focusLeaves}
      onKeyDownCapture={() => (byKey.current = true)}
      onPointerDownCapture={() => (byKey.current = false)}
      onKeyDown={keyPressed}
    >
      {author ? <Avatar user={author} size={36} /> : <span className="avatar ghost" data-initials="?" />}
      <div className="message-body">
        <div className="message-meta">
          <span className="message-author" id={authorId}>
            {authorName}
          </span>
          <span className="message-time" id={timeId}>
            {formatMessageTime(messageTs(message))}
          </span>
        </div>
        {isEditing ? (
          <MessageEditor
            currentText={text}
            onSave={(edited) => keepingFocus(() => actions.save(message, edited))}
            onCancel={() => keepingFocus(actions.cancelEdit)}
          />
        ) : (
          <div className="message-text" id={textId}>
            {text}
            {isEdited(message) && <span className="msg-edited"> (edited)</span>}
          </div>
        )}
        <Reactions
          reactions={reactionsOf(message)}
          usersById={usersById}
          currentUserId={currentUserId}
          onToggle={(emoji) => keepingFocus(() => actions.react(message, emoji))}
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
            onClick={togglePicker}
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
          {isPickerOpen && (
            <EmojiPicker takeFocus={pickerByKey} onPick={(emoji) => keepingFocus(() => actions.pick(message, emoji))} />
          )}
        </div>
      )}
    </RowItem>
  );
});

/** A row's list item, stating its place among the messages when the count is given. */
function RowItem({ position, ...props }: ComponentProps<"div"> & { position: number }) {
  const setSize = useContext(MessageCountContext);
  return <div {...props} role="listitem" aria-posinset={setSize === undefined ? undefined : position} aria-setsize={setSize} />;
}
