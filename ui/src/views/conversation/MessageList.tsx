import { memo } from "react";
import type { User } from "../../store/model";
import { BLOCK_SIZE, type ListItem, type MessageBlock } from "./blocks";
import { messageAuthorId } from "./messageFields";
import { MessageRow, type RowActions } from "./MessageRow";

/** Estimated height of a row not laid out yet; once drawn, a block keeps its real height. */
const ROW_ESTIMATE = 56;

interface Shared {
  usersById: ReadonlyMap<string, User>;
  currentUserId: string;
  actions: RowActions;
}

interface BlockProps extends Shared {
  block: MessageBlock;
  /** The block's rows are laid out even off screen: the end of the list, or a block with an open picker. */
  live: boolean;
  pointerRow: string | null;
  editing: string | null;
  picker: string | null;
}

/**
 * A block of rows. Off-screen blocks skip their layout and paint (the rows
 * are still in the document, for find and selection); the blocks at the end
 * stay laid out so that scrolling to the end lands exactly, and a block with
 * an open picker stays unclipped so the picker can reach over its neighbours.
 */
const MessageBlockView = memo(function MessageBlockView({
  block,
  live,
  pointerRow,
  editing,
  picker,
  usersById,
  currentUserId,
  actions,
}: BlockProps) {
  return (
    <div
      className={live ? "message-block live" : "message-block"}
      style={live ? undefined : { containIntrinsicSize: `auto ${block.messages.length * ROW_ESTIMATE}px` }}
    >
      {block.messages.map((message, index) => {
        const rowId = block.rowIds[index];
        const authorId = messageAuthorId(message);
        return (
          <MessageRow
            key={rowId}
            message={message}
            rowId={rowId}
            author={authorId === undefined ? undefined : usersById.get(authorId)}
            usersById={usersById}
            currentUserId={currentUserId}
            isPointerRow={rowId === pointerRow}
            isEditing={rowId === editing}
            isPickerOpen={rowId === picker}
            actions={actions}
          />
        );
      })}
    </div>
  );
});

export interface MessageListProps extends Shared {
  items: readonly ListItem[];
  /** Number of shown messages. */
  total: number;
  pointerRow: string | null;
  editing: string | null;
  picker: string | null;
}

/** Day dividers and blocks of rows; each block hears only of the rows it holds, so a change touches few of them. */
export const MessageList = memo(function MessageList({ items, total, pointerRow, editing, picker, ...shared }: MessageListProps) {
  const within = (block: MessageBlock, rowId: string | null) => (rowId !== null && block.rowIds.includes(rowId) ? rowId : null);
  return (
    <div>
      {items.map((item) => {
        if (item.kind === "divider") {
          return (
            <div className="day-divider" key={item.key}>
              <span>{item.label}</span>
            </div>
          );
        }
        const { block } = item;
        const ownPicker = within(block, picker);
        return (
          <MessageBlockView
            key={block.key}
            block={block}
            live={ownPicker !== null || block.start + block.messages.length > total - BLOCK_SIZE}
            pointerRow={within(block, pointerRow)}
            editing={within(block, editing)}
            picker={ownPicker}
            {...shared}
          />
        );
      })}
    </div>
  );
});
