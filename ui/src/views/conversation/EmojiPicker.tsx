import { useLayoutEffect, useRef } from "react";
import { REACTION_EMOJI } from "./reactionEmoji";

/** Marks the panel, so the window-wide click that closes it can tell clicks inside from clicks elsewhere. */
export const PICKER_SELECTOR = ".emoji-picker";

export interface EmojiPickerProps {
  /** Whether the first emoji takes the focus, as when a key opened the picker. */
  takeFocus?: boolean;
  onPick(emoji: string): void;
}

/** The grid of reaction emoji shown under a message's action bar. */
export function EmojiPicker({ takeFocus = false, onPick }: EmojiPickerProps) {
  const panel = useRef<HTMLDivElement>(null);
  // Only on opening: the focus is not taken back later.
  const focusOnOpen = useRef(takeFocus);
  useLayoutEffect(() => {
    // Opened on a row near the bottom, the panel would hang below the visible list.
    panel.current?.scrollIntoView?.({ block: "nearest" });
    if (focusOnOpen.current) panel.current?.querySelector<HTMLElement>("button")?.focus({ preventScroll: true });
  }, []);
  return (
    <div className="emoji-picker" ref={panel} role="group" aria-label="Add reaction">
      <div className="emoji-grid">
        {REACTION_EMOJI.map((emoji) => (
          <button key={emoji} type="button" className="emoji-btn" onClick={() => onPick(emoji)}>
            {emoji}
          </button>
        ))}
      </div>
    </div>
  );
}
