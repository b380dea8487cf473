import { useId, useMemo, useRef, useState } from "react";
import { CreateChannelDialog } from "../../dialogs/CreateChannelDialog";
import { ExportErrorDialog } from "../../dialogs/ExportErrorDialog";
import { ImportConfirmDialog } from "../../dialogs/ImportConfirmDialog";
import { ImportErrorDialog } from "../../dialogs/ImportErrorDialog";
import { NewMessageDialog } from "../../dialogs/NewMessageDialog";
import { useDialogSlot } from "../../dialogs/useDialogSlot";
import { usePlatform } from "../../platform/PlatformProvider";
import type { ConversationRef } from "../../store/model";
import { dmKey } from "../../store/model";
import { channelText, isPrivateChannel, userById } from "../../store/records";
import { useStateReader, useStore, useStoreOperations } from "../../store/StoreProvider";
import { useExport, type ExportDialog } from "../../transfer/useExport";
import { useImport, type ImportDialog } from "../../transfer/useImport";
import type { PeopleManagerMode } from "../frame/routing";
import { Avatar } from "../shared/Avatar";
import { DmBadge } from "../shared/DmBadge";
import { IconChevronDown, IconCompose, IconGear, IconHash, IconMessage, IconSearch, IconStar } from "../shared/icons";
import { userLabel } from "../shared/text";
import { SHORTCUTS } from "./shortcuts";
import { SidebarRow } from "./SidebarRow";
import { SidebarRowList } from "./SidebarRowList";
import { useDmRows } from "./useDmRows";
import { SidebarSection } from "./SidebarSection";
import { WorkspaceMenu, type WorkspaceMenuAction } from "./WorkspaceMenu";

/** The sidebar's dialogs; one at most is open, and a newer one replaces it. */
type SidebarDialog = { kind: "createChannel" } | { kind: "newMessage" } | ImportDialog | ExportDialog;

export interface SidebarProps {
  activeConversation: ConversationRef;
  onSelect(ref: ConversationRef): void;
  onOpenPeopleManager(mode: PeopleManagerMode): void;
  onOpenWorkspaceSettings(): void;
}

/** The pane between the rail and the main view: header and menu, find box, shortcuts and sections. */
export function Sidebar({ activeConversation, onSelect, onOpenPeopleManager, onOpenWorkspaceSettings }: SidebarProps) {
  const workspace = useStore((state) => state.workspace);
  const users = useStore((state) => state.users);
  const channels = useStore((state) => state.channels);
  const dmGroups = useStore((state) => state.dmGroups);
  const currentUserId = useStore((state) => state.currentUserId);
  const currentState = useStateReader();
  const { replaceState } = useStoreOperations();
  const platform = usePlatform();
  // The menu is a dropdown, not a dialog: it is held apart from them.
  const [menuOpen, setMenuOpen] = useState(false);
  const menuButton = useRef<HTMLButtonElement>(null);
  const menuId = useId();
  const dialogs = useDialogSlot<SidebarDialog>();
  const importFlow = useImport(platform, dialogs);
  const startExport = useExport(platform, dialogs);

  const currentUser = userById(users, currentUserId);

  // The focus goes back to the menu's button whenever the menu closes, so a
  // dialog an entry opens returns it there, and so does a file chooser left
  // without a choice; Tab then goes on from the button.
  const closeMenu = () => {
    setMenuOpen(false);
    menuButton.current?.focus();
  };

  const chooseFromMenu = (action: WorkspaceMenuAction) => {
    closeMenu();
    switch (action) {
      case "workspaceSettings":
        onOpenWorkspaceSettings();
        break;
      case "addUser":
        onOpenPeopleManager("add");
        break;
      case "listUsers":
      case "deleteUser":
      case "switchUser":
        onOpenPeopleManager("list");
        break;
      case "export":
        // A failure shows the "Couldn't export" dialog; a cancel or a success shows nothing.
        startExport(currentState());
        break;
      case "import":
        void importFlow.start();
        break;
    }
  };

  const activeKey = activeConversation.type === "dm" ? dmKey(activeConversation.memberIds) : null;
  const isActive = (type: "channel" | "shortcut", id: string) => activeConversation.type === type && activeConversation.id === id;

  const renderDialog = () => {
    const dialog = dialogs.current;
    if (!dialog) return null;
    const close = () => dialogs.close(dialog);
    // A creation dialog closes on the conversation it made, which is then selected.
    const closeOn = (conversation: ConversationRef) => {
      close();
      onSelect(conversation);
    };
    switch (dialog.kind) {
      case "createChannel":
        return <CreateChannelDialog onClose={close} onCreated={(id) => closeOn({ type: "channel", id })} />;
      case "newMessage":
        return <NewMessageDialog onClose={close} onStart={(memberIds) => closeOn({ type: "dm", memberIds })} />;
      case "importConfirm":
        return (
          <ImportConfirmDialog summary={dialog.pending.summary} onCancel={close} onConfirm={() => importFlow.confirm(replaceState)} />
        );
      case "importError":
        return <ImportErrorDialog message={dialog.message} onDismiss={close} />;
      case "exportError":
        return <ExportErrorDialog message={dialog.message} onDismiss={close} />;
    }
  };

  const { groupRows, personRows } = useDmRows({ users, dmGroups, currentUserId });
  const dmRows = useMemo(() => [...groupRows, ...personRows], [groupRows, personRows]);

  // The selected row of each section, which the section brings into view when it changes.
  const selectedChannel = useMemo(
    () =>
      activeConversation.type === "channel"
        ? channels.findIndex((channel) => channelText(channel, "id") === activeConversation.id)
        : -1,
    [activeConversation, channels],
  );
  const selectedDm = useMemo(
    () => (activeKey === null ? -1 : dmRows.findIndex((row) => dmKey(row.memberIds) === activeKey)),
    [activeKey, dmRows],
  );

  return (
    <aside className="sidebar" aria-label="Sidebar">
      <div className="workspace-head">
        {/* A plain button with its expanded state: WebKit announces any button
            with a popup as a combo box. */}
        <button
          ref={menuButton}
          type="button"
          className="workspace-title"
          aria-expanded={menuOpen}
          aria-controls={menuOpen ? menuId : undefined}
          onClick={() => setMenuOpen((open) => !open)}
        >
          <span className="workspace-name">{workspace.name}</span>
          <span className="chevron">
            <IconChevronDown size={16} />
          </span>
        </button>
        <div className="workspace-actions">
          <button
            type="button"
            className="ws-icon"
            title="Workspace settings"
            aria-label="Workspace settings"
            onClick={onOpenWorkspaceSettings}
          >
            <IconGear size={18} />
          </button>
          <button
            type="button"
            className="ws-icon"
            title="New message"
            aria-label="New message"
            onClick={() => dialogs.open({ kind: "newMessage" })}
          >
            <IconCompose size={18} />
          </button>
        </div>
        {menuOpen && <WorkspaceMenu id={menuId} onChoose={chooseFromMenu} onDismiss={closeMenu} />}
      </div>

      <label className="find-conversation">
        <span className="find-icon">
          <IconSearch size={14} />
        </span>
        <input type="text" placeholder="Find a conversation" aria-label="Find a conversation" spellCheck={false} />
      </label>

      <div className="sidebar-scroll">
        <div className="shortcut-list">
          {SHORTCUTS.map(({ id, label, Icon, badge }) => (
            <SidebarRow
              key={id}
              kind="shortcut-item"
              active={isActive("shortcut", id)}
              onPress={() => onSelect({ type: "shortcut", id })}
            >
              <span className="shortcut-glyph">
                <Icon size={16} />
              </span>
              <span className="shortcut-label">{label}</span>
              {badge && <span className="shortcut-meta">{badge}</span>}
            </SidebarRow>
          ))}
        </div>

        {currentUser && (
          <SidebarSection title="Starred" icon={<IconStar size={13} />}>
            <SidebarRow
              kind="dm-item"
              // Says what the row shows, name then tag, so a spoken "you" finds it too.
              label={`${userLabel(currentUser)}, you`}
              onPress={() => onOpenPeopleManager("list")}
            >
              <Avatar user={currentUser} size={20} showStatus />
              <span className="dm-name">{userLabel(currentUser)}</span> <span className="you-tag">you</span>
            </SidebarRow>
          </SidebarSection>
        )}

        <SidebarSection
          title="Channels"
          icon={<IconHash size={13} />}
          addLabel="Create channel"
          onAdd={() => dialogs.open({ kind: "createChannel" })}
        >
          <SidebarRowList
            count={channels.length}
            selectedIndex={selectedChannel}
            renderRow={(index, place) => {
              const channel = channels[index];
              const id = channelText(channel, "id");
              const name = channelText(channel, "name");
              const marker = isPrivateChannel(channel) ? "🔒" : "#";
              return (
                <SidebarRow
                  key={index}
                  kind="channel-item"
                  active={isActive("channel", id)}
                  // Spelled out so every engine names the row alike, marker and name apart.
                  label={`${marker} ${name}`}
                  place={place}
                  onPress={() => onSelect({ type: "channel", id })}
                >
                  <span className="hash">{marker}</span>
                  <span className="channel-name">{name}</span>
                </SidebarRow>
              );
            }}
          />
        </SidebarSection>

        <SidebarSection
          title="Direct messages"
          icon={<IconMessage size={13} />}
          addLabel="New message"
          onAdd={() => dialogs.open({ kind: "newMessage" })}
        >
          <SidebarRowList
            count={dmRows.length}
            selectedIndex={selectedDm}
            renderRow={(index, place) => {
              const row = dmRows[index];
              return (
                <SidebarRow
                  key={index}
                  kind="dm-item"
                  active={activeKey !== null && dmKey(row.memberIds) === activeKey}
                  // Named by the people alone, not by the badge's initials or count.
                  label={row.label}
                  place={place}
                  onPress={() => onSelect({ type: "dm", memberIds: row.memberIds })}
                >
                  <DmBadge others={row.others} size={20} />
                  <span className="dm-name">{row.label}</span>
                </SidebarRow>
              );
            }}
          />
        </SidebarSection>
      </div>

      {renderDialog()}
    </aside>
  );
}
