import { useId, useState, type ReactNode } from "react";
import { IconChevronDown } from "../shared/icons";

export interface SidebarSectionProps {
  title: string;
  icon?: ReactNode;
  addLabel?: string;
  onAdd?: () => void;
  children: ReactNode;
}

/** A titled group of sidebar rows that folds away; its state lasts as long as the sidebar. */
export function SidebarSection({ title, icon, addLabel, onAdd, children }: SidebarSectionProps) {
  const [collapsed, setCollapsed] = useState(false);
  const rowsId = useId();
  return (
    <div className="section">
      <div className="section-head">
        <button
          type="button"
          className="section-toggle"
          aria-expanded={!collapsed}
          aria-controls={rowsId}
          onClick={() => setCollapsed((value) => !value)}
        >
          <span className={collapsed ? "section-caret collapsed" : "section-caret"}>
            <IconChevronDown size={12} />
          </span>
          {icon && <span className="section-icon">{icon}</span>}
          <span className="section-title">{title}</span>
        </button>
        {onAdd && (
          <button type="button" className="section-add" title={addLabel} aria-label={addLabel} onClick={onAdd}>
            +
          </button>
        )}
      </div>
      <div id={rowsId} className="section-rows" hidden={collapsed}>
        {children}
      </div>
    </div>
  );
}
