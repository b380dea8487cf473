import { IconChevronLeft, IconChevronRight, IconHelp, IconHistory, IconSearch } from "../shared/icons";

// The bar, its left pad and its right zone carry `data-drag-region`: the
// desktop host starts a window move on a press directly on one of them.

/** The window's top bar: inert navigation buttons, the search field and Help. */
export function TitleBar({ workspaceName }: { workspaceName: string }) {
  return (
    <header className="titlebar" data-drag-region="">
      <div className="titlebar-pad" data-drag-region="" />
      <div className="titlebar-center">
        <button type="button" className="tb-icon" title="Back" aria-label="Back">
          <IconChevronLeft size={18} />
        </button>
        <button type="button" className="tb-icon" title="Forward" aria-label="Forward">
          <IconChevronRight size={18} />
        </button>
        <button type="button" className="tb-icon tb-clock" title="History" aria-label="History">
          <IconHistory size={17} />
        </button>
        <label className="titlebar-search">
          <span className="tb-search-icon">
            <IconSearch size={14} />
          </span>
          <input type="text" placeholder={`Search ${workspaceName}`} aria-label="Search" spellCheck={false} />
        </label>
      </div>
      <div className="titlebar-right" data-drag-region="">
        <button type="button" className="tb-icon" title="Help" aria-label="Help">
          <IconHelp size={17} />
        </button>
      </div>
    </header>
  );
}
