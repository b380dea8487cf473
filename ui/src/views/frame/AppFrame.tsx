import { useCallback, useState } from "react";
import { PeopleManager } from "../../dialogs/PeopleManager";
import { useDialogSlot } from "../../dialogs/useDialogSlot";
import { WorkspaceSettingsDialog } from "../../dialogs/WorkspaceSettingsDialog";
import type { ConversationRef } from "../../store/model";
import { userById } from "../../store/records";
import { useStore } from "../../store/StoreProvider";
import { ConversationView } from "../conversation/ConversationView";
import { Sidebar } from "../sidebar/Sidebar";
import { NavRail } from "./NavRail";
import { PlaceholderView } from "./PlaceholderView";
import { SaveFailureNotice } from "./SaveFailureNotice";
import { fallbackSelection, firstChannelRef, mainViewOf, type PeopleManagerMode, type RailItemId } from "./routing";
import { TitleBar } from "./TitleBar";

/** The frame-level dialogs; one at most is open. */
type FrameDialog = { kind: "peopleManager"; mode: PeopleManagerMode } | { kind: "workspaceSettings" };

/** The whole window: title bar over rail, sidebar and main view; owns the routing state. */
export function AppFrame() {
  const workspace = useStore((state) => state.workspace);
  const channels = useStore((state) => state.channels);
  const users = useStore((state) => state.users);
  const currentUserId = useStore((state) => state.currentUserId);
  const [activeRailItem, setActiveRailItem] = useState<RailItemId>("home");
  const [selection, setSelection] = useState<ConversationRef>(() => firstChannelRef({ channels }));
  const dialogs = useDialogSlot<FrameDialog>();

  // Checked while rendering, so no frame ever shows a conversation that has
  // just gone (after an import, a deletion or a switch of user). The fallback
  // returns the same object while the selection is valid, so this settles at once.
  const activeConversation = fallbackSelection({ channels, users, currentUserId }, selection);
  if (activeConversation !== selection) setSelection(activeConversation);

  const select = useCallback((ref: ConversationRef) => {
    setActiveRailItem("home");
    setSelection(ref);
  }, []);
  const { open, close } = dialogs;
  const openPeopleManager = useCallback((mode: PeopleManagerMode) => open({ kind: "peopleManager", mode }), [open]);
  const openUsers = useCallback(() => openPeopleManager("list"), [openPeopleManager]);
  const openWorkspaceSettings = useCallback(() => open({ kind: "workspaceSettings" }), [open]);
  const closeDialog = useCallback(() => close(), [close]);

  const view = mainViewOf(activeRailItem, activeConversation);

  return (
    <div className="app">
      <TitleBar workspaceName={workspace.name} />
      <div className="app-body">
        <NavRail
          workspace={workspace}
          currentUser={userById(users, currentUserId)}
          activeItem={activeRailItem}
          onSelectItem={setActiveRailItem}
          onOpenUsers={openUsers}
          onOpenWorkspaceSettings={openWorkspaceSettings}
        />
        <Sidebar
          activeConversation={activeConversation}
          onSelect={select}
          onOpenPeopleManager={openPeopleManager}
          onOpenWorkspaceSettings={openWorkspaceSettings}
        />
        <main className="app-main">
          <SaveFailureNotice />
          {view.kind === "conversation" ? (
            <ConversationView activeConversation={view.ref} />
          ) : (
            <PlaceholderView {...view.placeholder} />
          )}
        </main>
      </div>
      {dialogs.current?.kind === "peopleManager" && <PeopleManager initialMode={dialogs.current.mode} onClose={closeDialog} />}
      {dialogs.current?.kind === "workspaceSettings" && <WorkspaceSettingsDialog onClose={closeDialog} />}
    </div>
  );
}
