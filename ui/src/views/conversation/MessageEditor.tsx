import { useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";

export interface MessageEditorProps {
  /** The message's text now; the editor starts with it. */
  currentText: string;
  /** Called with the trimmed, non-empty text. */
  onSave(text: string): void;
  onCancel(): void;
}

/** Edits a message in place of its text. */
export function MessageEditor({ currentText, onSave, onCancel }: MessageEditorProps) {
  const [text, setText] = useState(currentText);
  const area = useRef<HTMLTextAreaElement>(null);
  const trimmed = text.trim();

  useLayoutEffect(() => {
    // Focus with the caret after the text, ready to append.
    const element = area.current;
    if (!element) return;
    element.focus();
    element.setSelectionRange(element.value.length, element.value.length);
  }, []);

  const save = () => {
    if (trimmed !== "") onSave(trimmed);
  };

  const keyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      // Unlike the Save button, Enter also saves an unchanged text.
      save();
    } else if (event.key === "Escape") {
      // The editor consumes this Escape: nothing further up reacts to it.
      event.preventDefault();
      event.stopPropagation();
      onCancel();
    }
  };

  return (
    <div className="msg-edit">
      <textarea
        className="msg-edit-area"
        value={text}
        aria-label="Edit message"
        ref={area}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={keyDown}
      />
      <div className="msg-edit-footer">
        <span className="msg-edit-hint">
          <kbd>Esc</kbd> to cancel {"\u00B7"} <kbd>Enter</kbd> to save
        </span>
        <button type="button" className="btn-ghost sm" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="btn-primary sm" disabled={trimmed === "" || text === currentText} onClick={save}>
          Save
        </button>
      </div>
    </div>
  );
}
