import type { StoredWorkspace } from "../../store/model";
import type { Identified } from "../../store/records";
import { userText, workspaceLogo } from "../../store/records";
import { Avatar } from "../shared/Avatar";
import { FOCUS_RETURN_ATTRIBUTE } from "../shared/Modal";
import { WorkspaceLogo } from "../shared/WorkspaceLogo";
import { RAIL_ITEMS, type RailItemId } from "./routing";

export interface NavRailProps {
  workspace: StoredWorkspace;
  currentUser: Identified | undefined;
  activeItem: RailItemId;
  onSelectItem(id: RailItemId): void;
  onOpenUsers(): void;
  onOpenWorkspaceSettings(): void;
}

/** The narrow column at the left: workspace button, the six rail items, theme and user buttons. */
export function NavRail({ workspace, currentUser, activeItem, onSelectItem, onOpenUsers, onOpenWorkspaceSettings }: NavRailProps) {
  const settingsLabel = `${workspace.name} — workspace settings`;
  const userLabel = currentUser ? `${userText(currentUser, "displayName")} — switch user` : "";
  return (
    <nav className="app-rail" aria-label="Navigation">
      <button
        type="button"
        className="rail-workspace"
        title={settingsLabel}
        aria-label={settingsLabel}
        onClick={onOpenWorkspaceSettings}
      >
        <WorkspaceLogo name={workspace.name} logo={workspaceLogo(workspace)} size={38} radius={10} />
      </button>
      <div className="rail-items">
        {RAIL_ITEMS.map(({ id, label, Icon }) => (
          <button
            key={id}
            type="button"
            className={id === activeItem ? "rail-item active" : "rail-item"}
            aria-current={id === activeItem ? "page" : undefined}
            onClick={() => onSelectItem(id)}
          >
            <span className="rail-glyph">
              <Icon size={20} />
            </span>
            <span className="rail-label">{label}</span>
          </button>
        ))}
      </div>
      <div className="rail-bottom">
        <button type="button" className="rail-round" title="Theme (mock)" aria-label="Theme">
          🌙
        </button>
        {currentUser && (
          // A new element for each person: WebKit sends no name change when
          // the label of an element it already knows changes, so the focus
          // would still announce the former user.
          <button
            key={currentUser.id}
            type="button"
            className="rail-avatar"
            title={userLabel}
            aria-label={userLabel}
            {...{ [FOCUS_RETURN_ATTRIBUTE]: "rail-user" }}
            onClick={onOpenUsers}
          >
            <Avatar user={currentUser} size={30} showStatus />
          </button>
        )}
      </div>
    </nav>
  );
}
