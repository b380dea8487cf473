import type { Placeholder } from "./routing";

/** The main view of a rail item or shortcut that has no content of its own. */
export function PlaceholderView({ glyph, title, blurb }: Placeholder) {
  return (
    <section className="message-view">
      <div className="conv-head">
        <div className="conv-head-left">
          <div className="conv-title-row">
            <span className="conv-title">{title}</span>
          </div>
        </div>
      </div>
      <div className="placeholder">
        <div className="placeholder-glyph" aria-hidden="true">
          {glyph}
        </div>
        <h2>{title}</h2>
        <p>{blurb}</p>
      </div>
    </section>
  );
}
