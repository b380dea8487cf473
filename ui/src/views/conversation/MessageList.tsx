import { memo, type ReactNode } from "react";
import type { User } from "../../store/model";
import type { DayRun } from "./groupByDay";
import { messageAuthorId } from "./messageFields";
import { MessageRow, type RowActions } from "./MessageRow";

export interface MessageListProps {
  runs: readonly DayRun[];
  /** Row ids, by index in the list the runs were made from. */
  rowIds: readonly string[];
  usersById: ReadonlyMap<string, User>;
  currentUserId: string;
  pointerRow: string | null;
  editing: string | null;
  picker: string | null;
  actions: RowActions;
}

/** The day dividers and message rows; each row gets only its own flags, so a change touches few rows. */
export const MessageList = memo(function MessageList({
  runs,
  rowIds,
  usersById,
  currentUserId,
  pointerRow,
  editing,
  picker,
  actions,
}: MessageListProps) {
  const items: ReactNode[] = [];
  for (const run of runs) {
    items.push(
      <div className="day-divider" key={`day:${rowIds[run.start]}`}>
        <span>{run.label}</span>
      </div>,
    );
    run.messages.forEach((message, offset) => {
      const rowId = rowIds[run.start + offset];
      const authorId = messageAuthorId(message);
      items.push(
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
        />,
      );
    });
  }
  return <>{items}</>;
});
