import { memo, useRef, useState, type FormEvent, type KeyboardEvent, type ReactNode } from "react";
import { IconChevronDown, IconMic, IconPlus, IconSend, IconShortcuts, IconSmile, IconVideo } from "../shared/icons";

export interface ComposerProps {
  /** Placeholder and accessible label of the field. */
  label: string;
  /** Called with the trimmed, non-empty text. */
  onSend(text: string): void;
}

const TOOLS: readonly { name: string; glyph: ReactNode; text?: boolean }[] = [
  { name: "Add", glyph: <IconPlus size={18} /> },
  { name: "Formatting", glyph: "Aa", text: true },
  { name: "Emoji", glyph: <IconSmile size={18} /> },
  { name: "Mention", glyph: "@", text: true },
  { name: "Video clip", glyph: <IconVideo size={18} /> },
  { name: "Audio clip", glyph: <IconMic size={18} /> },
  { name: "Shortcuts", glyph: <IconShortcuts size={18} /> },
];

/**
 * The one-line message field with its (inert) tools and the send pair. The
 * text is kept here, so it outlives a change of conversation for as long as
 * the view stays mounted.
 */
export const Composer = memo(function Composer({ label, onSend }: ComposerProps) {
  const [text, setText] = useState("");
  const field = useRef<HTMLInputElement>(null);
  const trimmed = text.trim();
  const empty = trimmed === "";

  const send = () => {
    if (empty) return;
    onSend(trimmed);
    setText("");
    // A send from the button, now disabled, would leave the focus nowhere.
    field.current?.focus();
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    send();
  };

  const keyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // Enter that confirms an input-method composition is not a send.
    if (event.key === "Enter" && !event.nativeEvent.isComposing) {
      event.preventDefault();
      send();
    }
  };

  return (
    <form className="composer" onSubmit={submit}>
      <div className="composer-box">
        <div className="composer-input-row">
          <input
            ref={field}
            type="text"
            value={text}
            placeholder={label}
            aria-label={label}
            onChange={(event) => setText(event.target.value)}
            onKeyDown={keyDown}
          />
        </div>
        <div className="composer-toolbar">
          {TOOLS.map((tool) => (
            <button
              key={tool.name}
              type="button"
              className={tool.text ? "ct-icon ct-text" : "ct-icon"}
              title={tool.name}
              aria-label={tool.name}
            >
              {tool.glyph}
            </button>
          ))}
          <span className="ct-spacer" />
          <span className="send-group">
            <button type="submit" className="send-btn" title="Send" aria-label="Send" disabled={empty}>
              <IconSend size={18} />
            </button>
            <button type="button" className="send-caret" title="Send options" aria-label="Send options" disabled={empty}>
              <IconChevronDown size={14} />
            </button>
          </span>
        </div>
      </div>
    </form>
  );
});
