import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { ConversationRef, WorkspaceState } from "../../store/model";
import { conversationKey } from "../../store/model";
import { createSeedState } from "../../store/seed";
import { renderApp } from "../../../test/renderApp";

// The conversation view is its own component; here it only shows what the frame hands it.
vi.mock("../conversation/ConversationView", () => ({
  ConversationView: ({ activeConversation }: { activeConversation: ConversationRef }) => (
    <section aria-label="Conversation">{conversationKey(activeConversation)}</section>
  ),
}));

// Each case renders the whole frame, which takes a while on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const sidebar = () => within(screen.getByRole("complementary", { name: "Sidebar" }));
const rail = () => within(screen.getByRole("navigation", { name: "Navigation" }));
const shownConversation = () => screen.queryByRole("region", { name: "Conversation" })?.textContent ?? null;
// The accessible names of the highlighted sidebar rows.
const highlighted = () =>
  sidebar()
    .queryAllByRole("button", { current: true })
    .map((row) => row.getAttribute("aria-label") ?? row.textContent);

describe("AppFrame routing", () => {
  it("starts at home with the first channel selected", () => {
    renderApp();
    expect(rail().getByRole("button", { current: "page" }).textContent).toBe("Home");
    expect(highlighted()).toEqual(["# general"]);
    expect(shownConversation()).toBe("channel:c_general");
  });

  it("shows rail placeholders while the sidebar keeps its selection, and Home brings it back", async () => {
    const user = userEvent.setup({ delay: null });
    renderApp();
    await user.click(sidebar().getByRole("button", { name: "# random" }));
    await user.click(rail().getByRole("button", { name: "Activity" }));
    expect(screen.getByRole("heading", { name: "Activity" })).toBeTruthy();
    expect(screen.getByText("Mentions, reactions, and other activity show up here.")).toBeTruthy();
    expect(shownConversation()).toBeNull();
    expect(highlighted()).toEqual(["# random"]);

    await user.click(rail().getByRole("button", { name: "Home" }));
    expect(shownConversation()).toBe("channel:c_random");
  });

  it("returns the rail to home when the already selected entry is pressed again", async () => {
    const user = userEvent.setup({ delay: null });
    renderApp();
    await user.click(rail().getByRole("button", { name: "Files" }));
    await user.click(sidebar().getByRole("button", { name: "# general" }));
    expect(rail().getByRole("button", { current: "page" }).textContent).toBe("Home");
    expect(shownConversation()).toBe("channel:c_general");
  });

  it("shows a shortcut's placeholder at home", async () => {
    const user = userEvent.setup({ delay: null });
    renderApp();
    await user.click(sidebar().getByRole("button", { name: /Drafts & sent/ }));
    expect(screen.getByRole("heading", { name: "Drafts & sent" })).toBeTruthy();
    expect(screen.getByText("Messages you've drafted or scheduled live here.")).toBeTruthy();
    await user.click(rail().getByRole("button", { name: "More" }));
    expect(screen.getByRole("heading", { name: "More" })).toBeTruthy();
    await user.click(rail().getByRole("button", { name: "Home" }));
    expect(screen.getByRole("heading", { name: "Drafts & sent" })).toBeTruthy();
  });

  it("moves to the first channel when the other member of the selection is deleted, leaving Activity shown", async () => {
    const user = userEvent.setup({ delay: null });
    const app = renderApp();
    await user.click(sidebar().getByRole("button", { name: "Odile Marsh" }));
    await user.click(rail().getByRole("button", { name: "Activity" }));
    app.store((s) => s.deleteUser("u_odile"));
    expect(screen.getByRole("heading", { name: "Activity" })).toBeTruthy();
    expect(highlighted()).toEqual(["# general"]);
    await user.click(rail().getByRole("button", { name: "Home" }));
    expect(shownConversation()).toBe("channel:c_general");
  });

  it("keeps a two-person conversation across a switch to its other member, highlighting the former user", async () => {
    const user = userEvent.setup({ delay: null });
    const app = renderApp();
    await user.click(sidebar().getByRole("button", { name: "Odile Marsh" }));
    app.store((s) => s.switchUser("u_odile"));
    expect(shownConversation()).toBe("dm:u_odile__u_tamsin");
    expect(highlighted()).toEqual(["Tamsin Vale"]);

    app.store((s) => s.switchUser("u_rufus"));
    expect(shownConversation()).toBe("dm:u_odile__u_tamsin");
    expect(highlighted()).toEqual([]);
  });

  it("moves to the new first channel after an import with other channel ids, but keeps a shortcut", async () => {
    const user = userEvent.setup({ delay: null });
    const other: WorkspaceState = {
      ...createSeedState(),
      channels: [{ id: "c_ops", name: "ops", topic: "", isPrivate: false, memberIds: [] }],
    };
    const app = renderApp();
    app.store((s) => s.replaceState(other));
    expect(shownConversation()).toBe("channel:c_ops");

    await user.click(sidebar().getByRole("button", { name: /Threads/ }));
    app.store((s) => s.replaceState(createSeedState()));
    expect(screen.getByRole("heading", { name: "Threads" })).toBeTruthy();
  });

  it("keeps the empty channel id in a workspace without channels", () => {
    const state = { ...createSeedState(), channels: [] };
    renderApp({ state });
    expect(shownConversation()).toBe("channel:");
  });

  it("shows no user button and no Starred section without a current user", () => {
    renderApp({ state: { ...createSeedState(), currentUserId: "u_nobody" } });
    expect(rail().queryByRole("button", { name: /switch user/ })).toBeNull();
    expect(sidebar().queryByText("Starred")).toBeNull();
    expect(sidebar().queryByText("you")).toBeNull();
  });

  it("labels the rail's buttons and opens the frame dialogs from them", async () => {
    const user = userEvent.setup({ delay: null });
    renderApp();
    expect(rail().getByRole("button", { name: "Theme" }).title).toBe("Theme (mock)");
    await user.click(rail().getByRole("button", { name: "Fernwick HQ — workspace settings" }));
    expect(screen.getByRole("dialog", { name: "Workspace settings" })).toBeTruthy();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    await user.click(rail().getByRole("button", { name: "Tamsin Vale — switch user" }));
    expect(screen.getByRole("dialog", { name: "Manage users" })).toBeTruthy();
  });

  it("draws the rail's user button anew for another person and gives the focus back to it", async () => {
    const user = userEvent.setup({ delay: null });
    renderApp();
    const before = rail().getByRole("button", { name: "Tamsin Vale — switch user" });
    before.focus();
    await user.keyboard("{Enter}");
    const manager = screen.getByRole("dialog", { name: "Manage users" });
    const odile = within(manager)
      .getAllByRole("listitem")
      .find((row) => within(row).queryByText("Odile Marsh"))!;
    await user.click(within(odile).getByRole("button", { name: "Switch to" }));
    await user.keyboard("{Escape}");
    const after = rail().getByRole("button", { name: "Odile Marsh — switch user" });
    expect(after).not.toBe(before);
    expect(document.activeElement).toBe(after);
  });

  it("follows the workspace name in the search placeholder and changes nothing when typing there", async () => {
    const user = userEvent.setup({ delay: null });
    const app = renderApp();
    const search = screen.getByRole("textbox", { name: "Search" });
    expect(search.getAttribute("placeholder")).toBe("Search Fernwick HQ");
    const before = app.state();
    await user.type(search, "general");
    expect(app.state()).toBe(before);
    expect(highlighted()).toEqual(["# general"]);
    app.store((s) => s.setWorkspace({ name: "Acme", logo: null }));
    expect(search.getAttribute("placeholder")).toBe("Search Acme");
  });

  it("marks the bar, its left pad and its right zone, and nothing else, as drag regions", () => {
    const { container } = renderApp();
    const marked = Array.from(container.querySelectorAll("[data-drag-region]")).map((el) => el.className);
    expect(marked).toEqual(["titlebar", "titlebar-pad", "titlebar-right"]);
  });
});
