import { Fragment, useEffect, useRef, type KeyboardEvent } from "react";

export type WorkspaceMenuAction = "workspaceSettings" | "addUser" | "listUsers" | "deleteUser" | "switchUser" | "export" | "import";

type MenuRow = { kind: "label"; text: string } | { kind: "entry"; text: string; action: WorkspaceMenuAction } | { kind: "separator" };

export const WORKSPACE_MENU: readonly MenuRow[] = [
  { kind: "label", text: "Workspace" },
  { kind: "entry", text: "Workspace settings & logo", action: "workspaceSettings" },
  { kind: "separator" },
  { kind: "label", text: "User management" },
  { kind: "entry", text: "Add user", action: "addUser" },
  { kind: "entry", text: "Edit / List users", action: "listUsers" },
  { kind: "entry", text: "Delete user", action: "deleteUser" },
  { kind: "entry", text: "Switch user", action: "switchUser" },
  { kind: "separator" },
  { kind: "label", text: "Configuration" },
  { kind: "entry", text: "Export configuration…", action: "export" },
  { kind: "entry", text: "Import configuration…", action: "import" },
];

export interface WorkspaceMenuProps {
  id?: string;
  /** Called with the chosen entry; the caller closes the menu first, then acts. */
  onChoose(action: WorkspaceMenuAction): void;
  /**
   * Called on a click outside the menu and on Tab or Shift+Tab. The caller
   * closes the menu and focuses its button at once, so the Tab goes on from there.
   */
  onDismiss(): void;
}

/**
 * The workspace header's menu over a transparent layer covering the window:
 * a click on the layer only closes the menu, so nothing beneath is pressed.
 * Escape deliberately leaves it open.
 */
export function WorkspaceMenu({ id, onChoose, onDismiss }: WorkspaceMenuProps) {
  const menuRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    menuRef.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
  }, []);

  // Arrow keys, Home and End move between the entries. Tab and Shift+Tab
  // leave the menu: it closes, and the key, not prevented, moves on from the
  // menu's button as from any control.
  const moveFocus = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Tab") {
      onDismiss();
      return;
    }
    const items = Array.from(menuRef.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? []);
    const at = items.indexOf(document.activeElement as HTMLElement);
    const next =
      event.key === "ArrowDown"
        ? (at + 1) % items.length
        : event.key === "ArrowUp"
          ? (at - 1 + items.length) % items.length
          : event.key === "Home"
            ? 0
            : event.key === "End"
              ? items.length - 1
              : -1;
    if (next < 0) return;
    event.preventDefault();
    items[next]?.focus();
  };

  return (
    <>
      <div
        className="menu-scrim"
        onMouseDown={(event) => event.preventDefault()}
        onClick={(event) => {
          event.stopPropagation();
          onDismiss();
        }}
      />
      <div ref={menuRef} id={id} className="dropdown" role="menu" aria-label="Workspace menu" onKeyDown={moveFocus}>
        {WORKSPACE_MENU.map((row, index) => (
          <Fragment key={index}>
            {row.kind === "label" && (
              <div className="dropdown-label" role="presentation">
                {row.text}
              </div>
            )}
            {row.kind === "separator" && <div className="dropdown-sep" role="separator" />}
            {row.kind === "entry" && (
              <button type="button" className="dropdown-item" role="menuitem" tabIndex={-1} onClick={() => onChoose(row.action)}>
                {row.text}
              </button>
            )}
          </Fragment>
        ))}
      </div>
    </>
  );
}
