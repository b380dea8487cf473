import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { ChosenFile } from "../../platform/services";
import type { ConversationRef } from "../../store/model";
import { conversationKey } from "../../store/model";
import { renderApp } from "../../../test/renderApp";
import { ONE_OF_EACH } from "../../../test/transferFixtures";
import { EXPORT_FAILED } from "../../transfer/useExport";
import { editableSeed } from "../../../test/wellFormed";

vi.mock("../conversation/ConversationView", () => ({
  ConversationView: ({ activeConversation }: { activeConversation: ConversationRef }) => (
    <section aria-label="Conversation">{conversationKey(activeConversation)}</section>
  ),
}));

// The creation dialogs stand in for their real selves: each reports a fixed result.
vi.mock("../../dialogs/CreateChannelDialog", () => ({
  CreateChannelDialog: ({ onClose, onCreated }: { onClose(): void; onCreated(id: string): void }) => (
    <div role="dialog" aria-label="Create a channel">
      <button onClick={() => onCreated("c_design")}>Report design</button>
      <button onClick={onClose}>Dismiss</button>
    </div>
  ),
}));
vi.mock("../../dialogs/NewMessageDialog", () => ({
  NewMessageDialog: ({ onStart }: { onClose(): void; onStart(ids: string[]): void }) => (
    <div role="dialog" aria-label="New message">
      <button onClick={() => onStart(["u_wren", "u_tamsin"])}>Report Wren</button>
    </div>
  ),
}));

// Each case renders the whole frame, which takes a while on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const sidebar = () => within(screen.getByRole("complementary", { name: "Sidebar" }));
const shownConversation = () => screen.queryByRole("region", { name: "Conversation" })?.textContent ?? null;
const highlighted = () =>
  sidebar()
    .queryAllByRole("button", { current: true })
    .map((row) => row.getAttribute("aria-label") ?? row.textContent);

function jsonFile(text: string, name = "workspace.json"): ChosenFile {
  const content = new Blob([text], { type: "application/json" });
  return { name, type: "application/json", size: content.size, content };
}

async function openMenu() {
  await userEvent.setup({ delay: null }).click(sidebar().getByRole("button", { name: /Fernwick HQ/ }));
  return screen.getByRole("menu");
}

async function chooseMenuEntry(text: string) {
  await openMenu();
  await userEvent.setup({ delay: null }).click(screen.getByRole("menuitem", { name: text }));
}

describe("Sidebar rows", () => {
  it("lists shortcuts, Starred, channels and conversations in order", () => {
    renderApp();
    const names = sidebar()
      .getAllByRole("button")
      .filter((b) => /shortcut-item|channel-item|dm-item/.test(b.className))
      .map((row) => row.getAttribute("aria-label") ?? row.textContent);
    expect(names).toEqual([
      "Threads",
      "Huddles",
      "Drafts & sent3",
      "Directories",
      "Tamsin Vale, you",
      "# general",
      "# random",
      "# engineering",
      "# design",
      "Odile Marsh, Rufus Penhale",
      "Odile Marsh, Rufus Penhale, Juniper Acre",
      "Casimir Holt, Wren Ashby",
      "Odile Marsh",
      "Rufus Penhale",
      "Juniper Acre",
      "Casimir Holt",
      "Wren Ashby",
    ]);
  });

  it("lists a private channel for everyone, with the padlock", () => {
    const state = editableSeed();
    state.channels[1] = { ...state.channels[1], isPrivate: true, memberIds: ["u_odile"] };
    renderApp({ state });
    expect(sidebar().getByRole("button", { name: "🔒 random" })).toBeTruthy();
  });

  it("lists a group only while the current user is in it", () => {
    const state = editableSeed();
    state.dmGroups = [{ id: "d_x", memberIds: ["u_odile", "u_rufus", "u_wren"] }];
    const app = renderApp({ state });
    expect(sidebar().queryByRole("button", { name: "Odile Marsh, Rufus Penhale" })).toBeNull();
    app.store((s) => s.switchUser("u_wren"));
    expect(sidebar().getByRole("button", { name: "Odile Marsh, Rufus Penhale" })).toBeTruthy();
  });

  it("leaves out members that no longer exist and shows the handle for an empty display name", () => {
    const state = editableSeed();
    state.dmGroups = [{ id: "d_x", memberIds: ["u_tamsin", "u_gone", "u_odile"] }];
    state.users[1] = { ...state.users[1], displayName: "" };
    renderApp({ state });
    expect(sidebar().getAllByRole("button", { name: "odile" })).toHaveLength(2);
  });

  it("selects a group or person row by its member set, whatever the order", async () => {
    const user = userEvent.setup({ delay: null });
    renderApp();
    await user.click(sidebar().getByRole("button", { name: "Casimir Holt, Wren Ashby" }));
    expect(shownConversation()).toBe("dm:u_casimir__u_tamsin__u_wren");
    expect(highlighted()).toEqual(["Casimir Holt, Wren Ashby"]);
    await user.click(sidebar().getByRole("button", { name: "Wren Ashby" }));
    expect(shownConversation()).toBe("dm:u_tamsin__u_wren");
  });

  it("never highlights the Starred row, which opens the people list", async () => {
    const user = userEvent.setup({ delay: null });
    renderApp();
    await user.click(sidebar().getByRole("button", { name: "Tamsin Vale, you" }));
    expect(screen.getByRole("dialog", { name: "Manage users" })).toBeTruthy();
    expect(highlighted()).toEqual(["# general"]);
  });

  it("folds a section without losing its selection, and its add button does not fold it", async () => {
    const user = userEvent.setup({ delay: null });
    renderApp();
    const toggle = sidebar().getByRole("button", { name: "Channels" });
    await user.click(toggle);
    expect(toggle.getAttribute("aria-expanded")).toBe("false");
    expect(sidebar().queryByRole("button", { name: "# general" })).toBeNull();
    expect(shownConversation()).toBe("channel:c_general");
    await user.click(toggle);
    expect(highlighted()).toEqual(["# general"]);

    await user.click(sidebar().getByRole("button", { name: "Create channel" }));
    expect(toggle.getAttribute("aria-expanded")).toBe("true");
  });

  it("selects what the creation dialogs report and returns the rail home", async () => {
    const user = userEvent.setup({ delay: null });
    renderApp();
    await user.click(screen.getByRole("button", { name: "Activity" }));
    await user.click(sidebar().getByRole("button", { name: "Create channel" }));
    await user.click(screen.getByRole("button", { name: "Report design" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(shownConversation()).toBe("channel:c_design");

    await user.click(screen.getByRole("button", { name: "Later" }));
    // Both the header's compose button and the section's "+" open the dialog.
    const [compose, sectionAdd] = sidebar().getAllByRole("button", { name: "New message" });
    await user.click(compose);
    await user.click(screen.getByRole("button", { name: "Report Wren" }));
    expect(shownConversation()).toBe("dm:u_tamsin__u_wren");
    expect(highlighted()).toEqual(["Wren Ashby"]);
    await user.click(sectionAdd);
    expect(screen.getByRole("dialog", { name: "New message" })).toBeTruthy();
  });
});

describe("Workspace menu", () => {
  it("lists its labels and entries in order", async () => {
    renderApp();
    const menu = await openMenu();
    expect(
      within(menu)
        .getAllByRole("menuitem")
        .map((item) => item.textContent),
    ).toEqual([
      "Workspace settings & logo",
      "Add user",
      "Edit / List users",
      "Delete user",
      "Switch user",
      "Export configuration…",
      "Import configuration…",
    ]);
    expect(menu.textContent).toMatch(/^Workspace.*User management.*Configuration/);
  });

  it.each([
    ["Workspace settings & logo", "Workspace settings"],
    ["Add user", "Add user"],
    ["Edit / List users", "Manage users"],
    ["Delete user", "Manage users"],
    ["Switch user", "Manage users"],
  ])("%s closes the menu and opens %s", async (entry, dialog) => {
    renderApp();
    await chooseMenuEntry(entry);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(screen.getByRole("dialog", { name: dialog })).toBeTruthy();
  });

  it("stays open on Escape and closes on a second press of the title or a click outside", async () => {
    const user = userEvent.setup({ delay: null });
    const { container } = renderApp();
    await openMenu();
    await user.keyboard("{Escape}");
    expect(screen.getByRole("menu")).toBeTruthy();
    await user.click(container.ownerDocument.querySelector(".menu-scrim")!);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(shownConversation()).toBe("channel:c_general");
  });

  it("is a button with its expanded state, not a popup that engines call a combo box", async () => {
    renderApp();
    const title = sidebar().getByRole("button", { name: "Fernwick HQ", expanded: false });
    expect(title.hasAttribute("aria-haspopup")).toBe(false);
    await openMenu();
    expect(title.getAttribute("aria-expanded")).toBe("true");
    expect(title.getAttribute("aria-controls")).toBe(screen.getByRole("menu").id);
  });

  it.each([
    ["Tab", "{Tab}", "Workspace settings"],
    ["Shift+Tab", "{Shift>}{Tab}{/Shift}", "Tamsin Vale — switch user"],
  ])("closes on %s and moves on from the title", async (_key, keys, next) => {
    renderApp();
    await openMenu();
    await userEvent.setup({ delay: null }).keyboard(`{ArrowDown}${keys}`);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: next }));
  });

  it.each([
    [
      "a click outside",
      async () => {
        await openMenu();
        await userEvent.setup({ delay: null }).click(document.querySelector(".menu-scrim")!);
      },
    ],
    ...["Workspace settings & logo", "Add user", "Edit / List users", "Switch user"].map((entry): [string, () => Promise<void>] => [
      `Escape in the dialog of ${entry}`,
      async () => {
        await chooseMenuEntry(entry);
        screen.getByRole("dialog");
        await userEvent.setup({ delay: null }).keyboard("{Escape}");
      },
    ]),
    ["an export", () => chooseMenuEntry("Export configuration…")],
  ])("gives the focus back to the title after %s", async (_case, close) => {
    renderApp({ services: { saveTextFile: async () => true } });
    await close();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(sidebar().getByRole("button", { name: "Fernwick HQ" }));
  });

  it("exports the current state under a name made from the workspace", async () => {
    const saveTextFile = vi.fn(async (_text: string, _suggestedName: string) => true);
    renderApp({ services: { saveTextFile } });
    await chooseMenuEntry("Export configuration…");
    expect(saveTextFile).toHaveBeenCalledTimes(1);
    const [text, fileName] = saveTextFile.mock.calls[0];
    expect(fileName).toBe("murmurel-fernwick-hq.json");
    expect(JSON.parse(text).state.workspace.name).toBe("Fernwick HQ");
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it('shows a failed save in the "Couldn\'t export" dialog, which OK dismisses', async () => {
    renderApp({ services: { saveTextFile: () => Promise.reject(new Error("disk full")) } });
    await chooseMenuEntry("Export configuration…");
    const dialog = await screen.findByRole("dialog", { name: "Couldn't export" });
    expect(within(dialog).getByText("disk full")).toBeTruthy();
    await userEvent.click(within(dialog).getByRole("button", { name: "OK" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each<[string, () => Promise<boolean>, string | null]>([
    ["a failed write", () => Promise.reject("No space left on device (os error 28)"), "No space left on device (os error 28)"],
    ["a failed save dialog", () => Promise.reject("the save dialog could not be shown"), "the save dialog could not be shown"],
    ["a failure without text", () => Promise.reject(""), EXPORT_FAILED],
    ["a cancelled save dialog", async () => false, null],
    ["a successful export", async () => true, null],
  ])("%s", async (_name, answer, shown) => {
    const saveTextFile = vi.fn(answer);
    renderApp({ services: { saveTextFile } });
    await chooseMenuEntry("Export configuration…");
    await waitFor(() => expect(saveTextFile).toHaveBeenCalledTimes(1));
    if (shown === null) {
      await act(async () => {});
      expect(screen.queryByRole("dialog")).toBeNull();
    } else {
      const dialog = await screen.findByRole("dialog", { name: "Couldn't export" });
      expect(dialog.querySelector(".import-lead")!.textContent).toBe(shown);
    }
  });

  it("shows one failure at a time: a later one replaces the one on show", async () => {
    let failExport: (reason: string) => void = () => {};
    renderApp({
      services: {
        saveTextFile: () => new Promise<boolean>((_resolve, reject) => (failExport = reject)),
        chooseFile: async () => jsonFile("{ nope"),
      },
    });
    await chooseMenuEntry("Export configuration…");
    await chooseMenuEntry("Import configuration…");
    await screen.findByRole("dialog", { name: "Couldn't import" });
    await act(async () => failExport("No space left on device (os error 28)"));
    const dialog = await screen.findByRole("dialog", { name: "Couldn't export" });
    expect(screen.getAllByRole("dialog")).toEqual([dialog]);
    await userEvent.click(within(dialog).getByRole("button", { name: "OK" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("Import", () => {
  function withFiles(...files: (ChosenFile | null)[]) {
    const queue = [...files];
    return renderApp({ services: { chooseFile: async () => queue.shift() ?? null } });
  }

  it("summarises the file, and loads it only on confirmation", async () => {
    const user = userEvent.setup({ delay: null });
    const app = withFiles(jsonFile(JSON.stringify(ONE_OF_EACH)));
    const before = app.state();
    await chooseMenuEntry("Import configuration…");
    const dialog = await screen.findByRole("dialog", { name: "Load configuration?" });
    expect(within(dialog).getByText(/This replaces your current workspace with/).textContent).toBe(
      "This replaces your current workspace with Solo Studio.",
    );
    expect(
      within(dialog)
        .getAllByRole("listitem")
        .map((item) => item.textContent),
    ).toEqual(["1 users", "1 channels", "0 group DMs", "1 messages"]);
    expect(within(dialog).getByText("Tip: export your current setup first if you want to keep it.")).toBeTruthy();
    expect(app.state()).toBe(before);

    await user.click(within(dialog).getByRole("button", { name: "Load configuration" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(app.state().workspace.name).toBe("Solo Studio");
    expect(shownConversation()).toBe("channel:c_only");
  });

  it.each([
    ["Cancel", async () => userEvent.setup({ delay: null }).click(screen.getByRole("button", { name: "Cancel" }))],
    ["the close button", async () => userEvent.setup({ delay: null }).click(screen.getByRole("button", { name: "Close" }))],
    ["Escape", async () => userEvent.setup({ delay: null }).keyboard("{Escape}")],
  ])("discards on %s, and the same file can be chosen again", async (_how, close) => {
    const file = jsonFile(JSON.stringify(ONE_OF_EACH));
    const app = withFiles(file, file);
    const before = app.state();
    await chooseMenuEntry("Import configuration…");
    await screen.findByRole("dialog", { name: "Load configuration?" });
    await close();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(app.state()).toBe(before);
    await chooseMenuEntry("Import configuration…");
    expect(await screen.findByRole("dialog", { name: "Load configuration?" })).toBeTruthy();
  });

  it.each([
    ["text that is not JSON", "{ nope", "That file isn't valid JSON."],
    ["an empty file", "", "That file isn't valid JSON."],
    ["the text null", "null", "This doesn't look like a Murmurel configuration."],
    ["an object of another kind", '{"app":"other"}', "This doesn't look like a Murmurel configuration."],
  ])("reports %s and keeps the workspace", async (_case, text, message) => {
    const user = userEvent.setup({ delay: null });
    const app = withFiles(jsonFile(text));
    const before = app.state();
    await chooseMenuEntry("Import configuration…");
    const dialog = await screen.findByRole("dialog", { name: "Couldn't import" });
    expect(within(dialog).getByText(message)).toBeTruthy();
    await user.click(within(dialog).getByRole("button", { name: "OK" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(app.state()).toBe(before);
  });

  it.each([
    ["an unreadable file", new Error("NotReadableError"), "Couldn't read that file."],
    ["a failure without a message", new Error(""), "Couldn't read that file."],
  ])("reports %s as a read failure", async (_case, failure, message) => {
    renderApp({
      services: {
        chooseFile: async () => jsonFile("{}"),
        readAsText: async () => Promise.reject(failure),
      },
    });
    await chooseMenuEntry("Import configuration…");
    const dialog = await screen.findByRole("dialog", { name: "Couldn't import" });
    expect(within(dialog).getByText(message)).toBeTruthy();
  });

  it("shows the general message when the chooser fails without saying why", async () => {
    renderApp({ services: { chooseFile: () => Promise.reject(new Error("")) } });
    await chooseMenuEntry("Import configuration…");
    const dialog = await screen.findByRole("dialog", { name: "Couldn't import" });
    expect(within(dialog).getByText("Couldn't load that file.")).toBeTruthy();
  });

  it("does nothing when the chooser is cancelled, and the focus stays on the menu's title", async () => {
    const app = withFiles(null);
    const before = app.state();
    await chooseMenuEntry("Import configuration…");
    await act(async () => {});
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(app.state()).toBe(before);
    expect(document.activeElement).toBe(sidebar().getByRole("button", { name: "Fernwick HQ" }));
  });

  it("lets a newer choice win over an older one that finishes later", async () => {
    const choices: ((file: ChosenFile | null) => void)[] = [];
    renderApp({ services: { chooseFile: () => new Promise((resolve) => choices.push(resolve)) } });
    await chooseMenuEntry("Import configuration…");
    await chooseMenuEntry("Import configuration…");
    const newer = { ...ONE_OF_EACH, workspace: { name: "Newer", logo: null } };
    await act(async () => choices[1](jsonFile(JSON.stringify(newer))));
    await act(async () => choices[0](jsonFile(JSON.stringify(ONE_OF_EACH))));
    const dialog = await screen.findByRole("dialog", { name: "Load configuration?" });
    expect(within(dialog).getByText("Newer")).toBeTruthy();
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
  });
});
