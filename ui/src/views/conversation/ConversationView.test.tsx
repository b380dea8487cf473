import { act, fireEvent, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { renderWithStore } from "../../../test/storeHarness";
import { wellFormed, type DraftState } from "../../../test/wellFormed";
import type { ConversationRef, Message, User, WellFormedState } from "../../store/model";
import { useStore, type StoreApi } from "../../store/StoreProvider";
import { formatMessageTime } from "../shared/text";
import { ConversationView } from "./ConversationView";

// Some cases walk a row by key through several steps, which takes a while on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const T0 = new Date(2026, 2, 10, 9, 0).getTime();

function user(id: string, displayName: string): User {
  return { id, name: id.slice(2), displayName, title: "", avatarColor: "#36c5f0", avatar: null, status: "active" };
}

function msg(id: string, authorId: string, text: string, extra: Partial<Message> = {}): Message {
  return { id, authorId, text, ts: T0, ...extra };
}

function workspace(messages: DraftState["messages"]): DraftState {
  return {
    workspace: { name: "Test", logo: null },
    users: [user("u_ann", "Ann Lee"), user("u_bob", "Bob Roy")],
    channels: [
      { id: "c_one", name: "one", topic: "", isPrivate: false, memberIds: ["u_ann", "u_bob"] },
      { id: "c_two", name: "two", topic: "", isPrivate: false, memberIds: ["u_ann"] },
    ],
    dmGroups: [],
    currentUserId: "u_ann",
    messages,
  };
}

const ONE: ConversationRef = { type: "channel", id: "c_one" };
const TWO: ConversationRef = { type: "channel", id: "c_two" };

/** The view under a frame stand-in that can select another conversation or show a placeholder. */
function Frame({ refs }: { refs: ConversationRef[] }) {
  const [index, setIndex] = useState(0);
  const [placeholder, setPlaceholder] = useState(false);
  return (
    <>
      <button onClick={() => setIndex((i) => (i + 1) % refs.length)}>next conversation</button>
      <button onClick={() => setPlaceholder((p) => !p)}>toggle placeholder</button>
      {placeholder ? <p>placeholder</p> : <ConversationView activeConversation={refs[index]} />}
    </>
  );
}

// userEvent moves its pointer without a related target, which reads as leaving
// the window; these plain events model the pointer the way a browser does.
const hover = (element: HTMLElement) => fireEvent.mouseOver(element, { relatedTarget: document.body });
const leave = (element: HTMLElement) => fireEvent.mouseOut(element, { relatedTarget: document.body });
const click = (element: HTMLElement) => fireEvent.click(element);

function setup(state: WellFormedState, refs: ConversationRef[] = [ONE, TWO]) {
  const user = userEvent.setup();
  const view = renderWithStore(<Frame refs={refs} />, { state });
  const rowOf = (text: string) => screen.getByText(text).closest(".message") as HTMLElement;
  return { user, ...view, rowOf, stored: () => wellFormed(view.stored()) };
}

describe("message rows", () => {
  it("shows a deleted author as the grey ? square and Deleted user, with text and time as usual", () => {
    const { rowOf } = setup(workspace({ "channel:c_one": [msg("m1", "u_gone", "still here")] }));
    const row = rowOf("still here");
    expect(within(row).getByText("Deleted user")).toHaveProperty("className", "message-author");
    expect(row.querySelector(".avatar.ghost")?.getAttribute("data-initials")).toBe("?");
    expect(within(row).getByText(/\d:\d\d/)).toHaveProperty("className", "message-time");
  });

  it("shows the author's display name unchanged, even when it is empty", () => {
    const state = workspace({ "channel:c_one": [msg("m1", "u_bob", "hello")] });
    state.users[1] = user("u_bob", "");
    const { rowOf } = setup(state);
    expect(rowOf("hello").querySelector(".message-author")?.textContent).toBe("");
  });

  it("draws a list with malformed records from an import without failing", () => {
    const broken = [
      null,
      42,
      { id: "m1", authorId: 7, text: ["x"], ts: "now", reactions: [] },
      { id: "m2", authorId: "u_bob", text: "fine", ts: T0, reactions: { "👍": "u_ann", "🎉": ["u_ann", "u_gone"] } },
    ] as unknown as Message[];
    const { rowOf, container } = setup(workspace({ "channel:c_one": broken }));
    expect(container.querySelectorAll(".message")).toHaveLength(2);
    const chips = within(rowOf("fine")).getAllByRole("button", { pressed: true });
    expect(chips.map((chip) => [chip.textContent, chip.title])).toEqual([["🎉 2", "Ann Lee, u_gone"]]);
  });

  it("offers Edit message only on the current user's own messages, and no bar while editing", () => {
    const state = workspace({
      "channel:c_one": [msg("m1", "u_ann", "mine"), msg("m2", "u_bob", "theirs"), msg("m3", "u_gone", "orphan")],
    });
    const { rowOf } = setup(state);
    const editButtonOn = (text: string) => {
      hover(rowOf(text));
      return within(rowOf(text)).queryByRole("button", { name: "Edit message" });
    };
    expect(editButtonOn("theirs")).toBeNull();
    expect(editButtonOn("orphan")).toBeNull();
    click(editButtonOn("mine")!);
    expect(within(rowOf("Ann Lee")).queryByRole("button", { name: "Add reaction" })).toBeNull();
  });
});

describe("message editor", () => {
  it("cancels on Escape and lets nothing else react to that Escape", async () => {
    const { user, rowOf, stored } = setup(workspace({ "channel:c_one": [msg("m1", "u_ann", "original")] }));
    hover(rowOf("original"));
    click(screen.getByRole("button", { name: "Edit message" }));
    const area = screen.getByRole("textbox", { name: "Edit message" });
    expect(document.activeElement).toBe(area);
    await user.type(area, " changed", { skipClick: true });
    const elsewhere = vi.fn();
    window.addEventListener("keydown", elsewhere);
    try {
      await user.keyboard("{Escape}");
      expect(elsewhere).not.toHaveBeenCalled();
      expect(screen.queryByRole("textbox", { name: "Edit message" })).toBeNull();
      expect(stored().messages["channel:c_one"][0]).toEqual(msg("m1", "u_ann", "original"));
    } finally {
      window.removeEventListener("keydown", elsewhere);
    }
  });

  it("keeps one editor at a time: another Edit drops the first without saving", async () => {
    const state = workspace({ "channel:c_one": [msg("m1", "u_ann", "first"), msg("m2", "u_ann", "second")] });
    const { user, rowOf, stored } = setup(state);
    hover(rowOf("first"));
    click(within(rowOf("first")).getByRole("button", { name: "Edit message" }));
    await user.type(screen.getByRole("textbox", { name: "Edit message" }), " draft", { skipClick: true });
    hover(rowOf("second"));
    click(within(rowOf("second")).getByRole("button", { name: "Edit message" }));
    const areas = screen.getAllByRole("textbox", { name: "Edit message" });
    expect(areas.map((area) => (area as HTMLTextAreaElement).value)).toEqual(["second"]);
    expect(screen.getByText("first")).toBeTruthy();
    expect(stored().messages["channel:c_one"].map((m) => m.text)).toEqual(["first", "second"]);
  });
});

describe("emoji picker", () => {
  const twoMessages = () =>
    workspace({
      "channel:c_one": [msg("m1", "u_ann", "first", { reactions: { "🔥": ["u_bob"] } }), msg("m2", "u_bob", "second")],
    });

  it("stays open on Escape and when the pointer leaves, and moves to another message's Add reaction", async () => {
    const { user, rowOf, container } = setup(twoMessages());
    hover(rowOf("first"));
    click(within(rowOf("first")).getByRole("button", { name: "Add reaction" }));
    await user.keyboard("{Escape}");
    leave(rowOf("first"));
    hover(rowOf("second"));
    // Both rows show their bars: one for the picker, one for the pointer.
    expect(container.querySelectorAll(".msg-actions")).toHaveLength(2);
    expect(rowOf("first").querySelector(".emoji-picker")).not.toBeNull();

    click(within(rowOf("second")).getByRole("button", { name: "Add reaction" }));
    expect(container.querySelectorAll(".emoji-picker")).toHaveLength(1);
    expect(rowOf("second").querySelector(".emoji-picker")).not.toBeNull();

    // Its own button closes it again.
    click(within(rowOf("second")).getByRole("button", { name: "Add reaction" }));
    expect(container.querySelector(".emoji-picker")).toBeNull();
  });

  const OWN_FIRE = { "🔥": ["u_bob"] };
  it.each([
    [
      "a reaction chip, which also toggles it",
      (row: HTMLElement) => within(row).getByRole("button", { name: "🔥 1" }),
      { "🔥": ["u_bob", "u_ann"] },
      false,
    ],
    [
      "Edit message, which also starts editing",
      (row: HTMLElement) => within(row).getByRole("button", { name: "Edit message" }),
      OWN_FIRE,
      true,
    ],
    ["More actions", (row: HTMLElement) => within(row).getByRole("button", { name: "More actions" }), OWN_FIRE, false],
    ["the composer", () => screen.getByRole("textbox", { name: "Message #one" }), OWN_FIRE, false],
  ])("closes on a click on %s", (_case, target, reactions, editing) => {
    const { rowOf, container, stored } = setup(twoMessages());
    hover(rowOf("first"));
    click(within(rowOf("first")).getByRole("button", { name: "Add reaction" }));
    click(target(rowOf("first")));
    expect(container.querySelector(".emoji-picker")).toBeNull();
    expect(stored().messages["channel:c_one"][0].reactions).toEqual(reactions);
    expect(screen.queryAllByRole("textbox", { name: "Edit message" })).toHaveLength(editing ? 1 : 0);
  });

  it("reacts with the picked emoji and closes; picking it again takes it back", () => {
    const { rowOf, stored } = setup(twoMessages());
    const pick = (emoji: string) => {
      hover(rowOf("second"));
      click(within(rowOf("second")).getByRole("button", { name: "Add reaction" }));
      click(screen.getByRole("button", { name: emoji }));
    };
    pick("\u2764\uFE0F");
    expect(stored().messages["channel:c_one"][1].reactions).toEqual({ "\u2764\uFE0F": ["u_ann"] });
    expect(within(rowOf("second")).getByRole("button", { name: "\u2764\uFE0F 1" }).className).toBe("reaction reacted");
    pick("\u2764\uFE0F");
    expect(stored().messages["channel:c_one"][1].reactions).toEqual({});
    expect(rowOf("second").querySelector(".reactions")).toBeNull();
  });
});

describe("change of conversation", () => {
  it("drops an open editor and picker but keeps the composer text, which then goes to the new conversation", async () => {
    const state = workspace({ "channel:c_one": [msg("m1", "u_ann", "keep me"), msg("m2", "u_ann", "other")] });
    const { user, rowOf, stored, container } = setup(state);
    hover(rowOf("other"));
    click(within(rowOf("other")).getByRole("button", { name: "Add reaction" }));
    hover(rowOf("keep me"));
    click(within(rowOf("keep me")).getByRole("button", { name: "Edit message" }));
    await user.type(screen.getByRole("textbox", { name: "Edit message" }), " edited", { skipClick: true });
    await user.type(screen.getByRole("textbox", { name: "Message #one" }), "draft");

    click(screen.getByRole("button", { name: "next conversation" }));
    const composer = screen.getByRole("textbox", { name: "Message #two" });
    expect(composer).toHaveProperty("value", "draft");
    await user.type(composer, "{Enter}");
    click(screen.getByRole("button", { name: "next conversation" }));

    expect(screen.queryByRole("textbox", { name: "Edit message" })).toBeNull();
    expect(container.querySelector(".emoji-picker, .msg-actions")).toBeNull();
    expect(stored().messages["channel:c_one"].map((m) => [m.text, m.editedTs])).toEqual([
      ["keep me", undefined],
      ["other", undefined],
    ]);
    expect(stored().messages["channel:c_two"].map((m) => m.text)).toEqual(["draft"]);
  });

  it("loses the composer text after a placeholder view", async () => {
    const { user } = setup(workspace({}));
    await user.type(screen.getByRole("textbox", { name: "Message #one" }), "draft");
    click(screen.getByRole("button", { name: "toggle placeholder" }));
    click(screen.getByRole("button", { name: "toggle placeholder" }));
    expect(screen.getByRole("textbox", { name: "Message #one" })).toHaveProperty("value", "");
  });
});

describe("header", () => {
  it("follows a renamed member, a switch of user and a renamed channel while shown", () => {
    let store: StoreApi | undefined;
    function Operations() {
      store = useStore();
      return null;
    }
    const dm: ConversationRef = { type: "dm", memberIds: ["u_ann", "u_bob"] };
    const state = workspace({});
    renderWithStore(
      <>
        <Operations />
        <Frame refs={[dm, ONE]} />
      </>,
      { state },
    );
    const heading = () => [
      screen.getByRole("heading", { level: 1 }).textContent,
      screen.getByRole("textbox").getAttribute("aria-label"),
    ];
    expect(heading()).toEqual(["Bob Roy", "Message Bob Roy"]);
    act(() => store!.editUser(user("u_bob", "Bobby")));
    expect(heading()).toEqual(["Bobby", "Message Bobby"]);
    act(() => store!.switchUser("u_bob"));
    expect(heading()).toEqual(["Ann Lee", "Message Ann Lee"]);

    click(screen.getByRole("button", { name: "next conversation" }));
    expect(heading()).toEqual(["one", "Message #one"]);
    const channels = wellFormed(store!.state).channels.map((channel) =>
      channel.id === "c_one" ? { ...channel, name: "uno" } : channel,
    );
    act(() => store!.replaceState({ ...store!.state, channels }));
    expect(heading()).toEqual(["uno", "Message #uno"]);
  });
});

describe("composer", () => {
  it("keeps the focus in the field after a send from the Send button, so typing goes on", async () => {
    const { user, stored } = setup(workspace({}));
    const field = screen.getByRole("textbox", { name: "Message #one" });
    await user.type(field, "by the button");
    await user.click(screen.getByRole("button", { name: "Send" }));
    expect(stored().messages["channel:c_one"].map((m) => m.text)).toEqual(["by the button"]);
    expect(document.activeElement).toBe(field);
    await user.keyboard("next");
    expect(field).toHaveProperty("value", "next");
  });

  it("does not send while an input method is composing", () => {
    const { stored } = setup(workspace({}));
    const field = screen.getByRole("textbox", { name: "Message #one" });
    fireEvent.change(field, { target: { value: "にほん" } });
    act(() => {
      field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, isComposing: true }));
    });
    expect(stored().messages).toEqual({});
    expect(field).toHaveProperty("value", "にほん");
  });
});

describe("keyboard access to the message actions", () => {
  it("reaches a row with the arrow keys, its action bar with Tab, and keeps the focus in the row after reacting and editing", async () => {
    const { user, rowOf, stored } = setup(workspace({ "channel:c_one": [msg("m1", "u_bob", "first"), msg("m2", "u_ann", "second")] }));
    const list = screen.getByLabelText("Messages");
    act(() => list.focus());

    await user.keyboard("{ArrowUp}");
    expect(document.activeElement).toBe(rowOf("second"));
    await user.keyboard("{ArrowUp}");
    expect(document.activeElement).toBe(rowOf("first"));
    // Another user's message: no edit button in its bar.
    expect(within(rowOf("first")).queryByRole("button", { name: "Edit message" })).toBeNull();
    await user.keyboard("{ArrowDown}");
    expect(document.activeElement).toBe(rowOf("second"));

    await user.tab();
    expect(document.activeElement).toBe(within(rowOf("second")).getByRole("button", { name: "Add reaction" }));
    // Opened by a key, the picker takes the focus on its first emoji.
    await user.keyboard("{Enter}");
    expect(document.activeElement).toBe(
      within(screen.getByRole("group", { name: "Add reaction" })).getByRole("button", { name: "👍" }),
    );
    await user.keyboard("{Enter}");
    expect(within(rowOf("second")).getByRole("button", { name: /👍/ })).toBeTruthy();
    expect(document.activeElement).toBe(rowOf("second"));

    await user.tab();
    await user.tab();
    await user.tab();
    expect(document.activeElement).toBe(within(rowOf("second")).getByRole("button", { name: "Edit message" }));
    await user.keyboard("{Enter}");
    await user.keyboard(" again{Enter}");
    expect(stored().messages["channel:c_one"][1]).toMatchObject({ text: "second again", reactions: { "👍": ["u_ann"] } });
    expect(document.activeElement).toBe(rowOf("second again"));

    await user.keyboard("{Escape}");
    expect(document.activeElement).toBe(list);
  });

  it("gives the focus back to the row after a save by the pointer, without its focus state until a key", async () => {
    const { user, rowOf, container } = setup(workspace({ "channel:c_one": [msg("m1", "u_ann", "mine")] }));
    const editing = rowOf("mine");
    hover(editing);
    click(within(editing).getByRole("button", { name: "Edit message" }));
    leave(editing);
    await user.keyboard(" saved");
    const save = within(editing).getByRole("button", { name: "Save" });
    fireEvent.pointerDown(save);
    fireEvent.click(save, { detail: 1 });
    const row = rowOf("mine saved");
    expect(document.activeElement).toBe(row);
    expect(row.hasAttribute("data-quiet-focus")).toBe(true);
    expect(container.querySelector(".msg-actions")).toBeNull();

    // The next key shows the row's focus state again, so Tab reaches its bar.
    await user.tab();
    expect(row.hasAttribute("data-quiet-focus")).toBe(false);
    expect(document.activeElement).toBe(within(row).getByRole("button", { name: "Add reaction" }));
  });
});

describe("focus given back after a key", () => {
  // Each starts on a control of the row and ends with the control that had the focus gone.
  it.each([
    ["Enter on the only reaction's chip", "🔥 1", "{Enter}", "mine"],
    ["a pick from the picker", "Add reaction", "{Enter}{Enter}", "mine"],
    ["Enter in the editor", "Edit message", "{Enter}, edited{Enter}", "mine, edited"],
    ["Escape in the editor", "Edit message", "{Enter}{Escape}", "mine"],
    ["Enter on Cancel", "Edit message", "{Enter}{Tab}{Enter}", "mine"],
  ])("%s leaves the focus on the row, shown with its ring and action bar", async (_case, start, keys, text) => {
    const { user, rowOf } = setup(workspace({ "channel:c_one": [msg("m1", "u_ann", "mine", { reactions: { "🔥": ["u_ann"] } })] }));
    screen.getByRole("list", { name: "Messages" }).focus();
    await user.keyboard("{ArrowUp}");
    within(rowOf("mine")).getByRole("button", { name: start }).focus();
    await user.keyboard(keys);
    const row = rowOf(text);
    expect(document.activeElement).toBe(row);
    expect(row.hasAttribute("data-quiet-focus")).toBe(false);
    expect(row.hasAttribute("data-key-focus")).toBe(true);
    expect(within(row).getByRole("button", { name: "Add reaction" })).toBeTruthy();
  });
});

describe("message list semantics", () => {
  const time = formatMessageTime(T0);

  it("is a list named Messages with one item per message, named by author, time and text alone", () => {
    const { rowOf } = setup(
      workspace({
        "channel:c_one": [
          msg("m1", "u_bob", "first", { reactions: { "🔥": ["u_bob"] } }),
          msg("m2", "u_ann", "second", { editedTs: T0 }),
          msg("m3", "u_gone", "third"),
        ],
      }),
    );
    // The action bar and the chips of a row under the pointer stay out of its name.
    hover(rowOf("first"));
    const list = screen.getByRole("list", { name: "Messages" });
    expect(within(list).getAllByRole("listitem")).toEqual([
      within(list).getByRole("listitem", { name: `Bob Roy ${time} first` }),
      // The test's name reckoner drops the space before an inline element's text; engines keep it.
      within(list).getByRole("listitem", { name: new RegExp(`^Ann Lee ${time} second ?\\(edited\\)$`) }),
      within(list).getByRole("listitem", { name: `Deleted user ${time} third` }),
    ]);
    // Every row is drawn, so the engine counts places; none is stated.
    expect(rowOf("first").hasAttribute("aria-posinset")).toBe(false);
  });

  it("names a row being edited by author and time, the editor being its own field", async () => {
    const { user, rowOf } = setup(workspace({ "channel:c_one": [msg("m1", "u_ann", "mine")] }));
    hover(rowOf("mine"));
    await user.click(within(rowOf("mine")).getByRole("button", { name: "Edit message" }));
    const list = screen.getByRole("list", { name: "Messages" });
    expect(within(list).getByRole("listitem", { name: `Ann Lee ${time}` })).toBe(within(list).getByRole("listitem"));
  });

  it("states each drawn row's place in the whole conversation once the list is windowed, and restates it after a send", async () => {
    // Rows measured as a browser lays them out, so only those near the view are drawn.
    const measured = vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 0, 600, 60));
    const many = Array.from({ length: 600 }, (_, i) => msg(`m${i}`, "u_bob", `text ${i}`, { ts: T0 + i }));
    const { container, user } = setup(workspace({ "channel:c_one": many }));
    const drawn = () => Array.from(container.querySelectorAll('[role="list"][aria-label="Messages"] [role="listitem"]'));
    const expectPlaces = (count: number) => {
      const items = drawn();
      expect(items.length).toBeGreaterThan(0);
      expect(items.length).toBeLessThan(100);
      expect(items[items.length - 1].getAttribute("aria-posinset")).toBe(String(count));
      for (const item of items) {
        const place = Number(item.getAttribute("aria-posinset"));
        expect(item.getAttribute("aria-setsize")).toBe(String(count));
        expect(item.querySelector(".message-text")?.textContent).toBe(`text ${place - 1}`);
      }
    };
    expectPlaces(600);
    const before = new Set(drawn());
    await user.type(screen.getByRole("textbox", { name: "Message #one" }), "text 600{Enter}");
    expectPlaces(601);
    // The rows drawn before the send state the new count too, not only the new row.
    expect(drawn().filter((item) => before.has(item)).length).toBeGreaterThan(1);
    measured.mockRestore();
  });
});
