import { useLayoutEffect, useRef } from "react";
import { REACTION_EMOJI } from "./reactionEmoji";

/** Marks the panel, so the window-wide click that closes it can tell clicks inside from clicks elsewhere. */
export const PICKER_SELECTOR = ".emoji-picker";

/** The grid of reaction emoji shown under a message's action bar. */
export function EmojiPicker({ onPick }: { onPick(emoji: string): void }) {
  const panel = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    // Opened on a row near the bottom, the panel would hang below the visible list.
    panel.current?.scrollIntoView?.({ block: "nearest" });
  }, []);
  return (
    <div className="emoji-picker" ref={panel}>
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
