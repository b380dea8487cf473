import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { dmKey } from "../store/model";
import { createSeedState } from "../store/seed";
import { NewMessageDialog } from "./NewMessageDialog";
import { renderWithStore } from "../../test/storeHarness";
import { editableSeed } from "../../test/wellFormed";

function open(state = createSeedState()) {
  const onClose = vi.fn();
  const onStart = vi.fn();
  const harness = renderWithStore(<NewMessageDialog onClose={onClose} onStart={onStart} />, { state });
  return { ...harness, onClose, onStart, user: userEvent.setup() };
}

const row = (name: string) => screen.getByRole("button", { name: new RegExp(`^${name}`) });
const startButton = () => screen.getByRole<HTMLButtonElement>("button", { name: /^Start/ });

describe("NewMessageDialog", () => {
  it("lists everyone but the current user, in roster order, with nothing picked", () => {
    open();
    expect(screen.getByText("Select one person for a direct message, or several for a group.")).toBeTruthy();
    const rows = within(screen.getByRole("list")).getAllByRole("button");
    expect(rows.map((button) => button.getAttribute("aria-label"))).toEqual([
      "Odile Marsh @odile",
      "Rufus Penhale @rufus",
      "Juniper Acre @juniper",
      "Casimir Holt @casimir",
      "Wren Ashby @wren",
    ]);
    for (const button of rows) {
      const [name, handle] = button.getAttribute("aria-label")!.split(" @");
      expect(within(button).getByText(name)).toBeTruthy();
      expect(within(button).getByText(`@${handle}`)).toBeTruthy();
    }
    expect(startButton().textContent).toBe("Start message");
    expect(startButton().disabled).toBe(true);
  });

  it("shows a user without a display name by the handle", () => {
    const state = editableSeed();
    state.users[1] = { ...state.users[1], displayName: "" };
    open(state);
    expect(within(row("odile")).getByText("odile").className).toBe("compose-name");
  });

  it("opens a one-to-one conversation without storing anything", async () => {
    const { user, stored, onStart } = open();
    const before = stored();
    await user.click(row("Rufus"));
    expect(row("Rufus").getAttribute("aria-pressed")).toBe("true");
    expect(row("Rufus").textContent).toContain("\u2713");
    await user.click(startButton());
    expect(onStart).toHaveBeenCalledExactlyOnceWith(["u_tamsin", "u_rufus"]);
    expect(stored()).toEqual(before);
  });

  it("starts a group with the current user first and the others in picking order", async () => {
    const { user, stored, onStart } = open();
    await user.click(row("Wren"));
    await user.click(row("Odile"));
    expect(startButton().textContent).toBe("Start group");
    await user.click(startButton());
    const members = ["u_tamsin", "u_wren", "u_odile"];
    expect(onStart).toHaveBeenCalledExactlyOnceWith(members);
    expect(stored().dmGroups.at(-1)).toEqual({ id: expect.stringMatching(/^d_/), memberIds: members });
  });

  it("reopens an existing group picked in another order instead of storing a second one", async () => {
    const { user, stored, onStart } = open();
    await user.click(row("Rufus"));
    await user.click(row("Odile"));
    await user.click(startButton());
    expect(stored().dmGroups).toHaveLength(3);
    const [members] = onStart.mock.calls[0];
    expect(dmKey(members)).toBe(dmKey(["u_tamsin", "u_odile", "u_rufus"]));
  });

  it("unpicks on a second click, which leaves the button disabled again", async () => {
    const { user, onStart } = open();
    await user.click(row("Juniper"));
    await user.click(row("Casimir"));
    await user.click(row("Juniper"));
    expect(startButton().textContent).toBe("Start message");
    await user.click(row("Casimir"));
    expect(row("Casimir").getAttribute("aria-pressed")).toBe("false");
    expect(row("Casimir").textContent).not.toContain("\u2713");
    expect(startButton().disabled).toBe(true);
    await user.click(startButton());
    expect(onStart).not.toHaveBeenCalled();
  });

  it("has nobody to pick when the current user is alone, and tolerates malformed records", () => {
    const state = editableSeed();
    state.users = [state.users[0], null, { name: "no-id" }] as unknown as typeof state.users;
    open(state);
    expect(within(screen.getByRole("list")).queryAllByRole("button")).toEqual([]);
    expect(startButton().disabled).toBe(true);
  });

  it.each(["{Escape}", "Cancel"])("closes on %s without starting", async (how) => {
    const { user, onClose, onStart } = open();
    await user.click(row("Odile"));
    if (how === "Cancel") await user.click(screen.getByRole("button", { name: "Cancel" }));
    else await user.keyboard(how);
    expect(onClose).toHaveBeenCalledOnce();
    expect(onStart).not.toHaveBeenCalled();
  });

  it("states each row's place in the whole list", () => {
    open();
    const items = within(screen.getByRole("list")).getAllByRole("listitem");
    expect(items.map((item) => [item.getAttribute("aria-posinset"), item.getAttribute("aria-setsize")])).toEqual(
      ["1", "2", "3", "4", "5"].map((place) => [place, "5"]),
    );
  });

  it.each([
    ["ArrowDown", "Rufus", "Juniper"],
    ["ArrowUp", "Rufus", "Odile"],
    ["ArrowUp", "Odile", "Odile"],
    ["ArrowDown", "Wren", "Wren"],
    ["End", "Rufus", "Wren"],
    ["Home", "Casimir", "Odile"],
  ])("%s from %s moves the focus to %s", async (key, from, to) => {
    const { user } = open();
    row(from).focus();
    await user.keyboard(`{${key}}`);
    expect(document.activeElement).toBe(row(to));
    // Moving picks nobody.
    expect(startButton().disabled).toBe(true);
  });
});
