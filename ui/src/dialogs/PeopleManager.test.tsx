import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { createSeedState } from "../store/seed";
import { PeopleManager } from "./PeopleManager";
import { renderWithStore } from "../../test/storeHarness";
import { editableSeed, wellFormed } from "../../test/wellFormed";

function open(initialMode: "list" | "add", state = createSeedState()) {
  const onClose = vi.fn();
  const harness = renderWithStore(<PeopleManager initialMode={initialMode} onClose={onClose} />, { state });
  return { ...harness, onClose, user: userEvent.setup() };
}

const dialog = () => screen.getByRole("dialog");
const title = () => within(dialog()).getByRole("heading").textContent;
const rows = () => within(screen.getByRole("list")).getAllByRole("listitem");
const rowOf = (name: string) => rows().find((row) => within(row).queryByText(name, { selector: ".user-row-name span" }))!;
const rowButton = (name: string, action: string) => within(rowOf(name)).getByRole<HTMLButtonElement>("button", { name: action });
const youRow = () => rows().filter((row) => within(row).queryByText("you"));
const confirmBar = () => screen.queryByRole("group", { name: /^Delete / });

async function addUser(user: ReturnType<typeof userEvent.setup>, fullName: string) {
  await user.type(screen.getByRole("textbox", { name: "Full name" }), `${fullName}{Enter}`);
}

describe("PeopleManager list", () => {
  it.each([
    ["ArrowDown", ["Odile Marsh", "Delete"], ["Rufus Penhale", "Delete"]],
    ["End", ["Odile Marsh", "Switch to"], ["Wren Ashby", "Switch to"]],
    // The current user's row has no "Switch to"; its first control takes the focus.
    ["Home", ["Wren Ashby", "Switch to"], ["Tamsin Vale", "Edit"]],
    ["ArrowUp", ["Tamsin Vale", "Edit"], ["Tamsin Vale", "Edit"]],
  ])("%s moves the focus between rows, to the control of the same name", async (key, [fromRow, fromControl], [toRow, toControl]) => {
    const { user } = open("list");
    rowButton(fromRow, fromControl).focus();
    await user.keyboard(`{${key}}`);
    expect(document.activeElement).toBe(rowButton(toRow, toControl));
  });

  it("lists every user with handle, title and status, and marks the current one", () => {
    const state = editableSeed();
    state.users[2] = { ...state.users[2], title: "" };
    open("list", state);
    expect(title()).toBe("Manage users");
    expect(dialog().style.width).toBe("540px");
    expect(screen.getByText("6 members")).toBeTruthy();
    expect(rows().map((row) => row.querySelector(".user-row-sub")?.textContent)).toEqual([
      "@tamsin \u00b7 Engineering Lead \u00b7 Active",
      "@odile \u00b7 Principal Engineer \u00b7 Active",
      "@rufus \u00b7 \u2014 \u00b7 Away",
      "@juniper \u00b7 Data Science \u00b7 Do not disturb",
      "@casimir \u00b7 Infrastructure \u00b7 Active",
      "@wren \u00b7 Networking \u00b7 Away",
    ]);
    expect(youRow()).toEqual([rowOf("Tamsin Vale")]);
    expect(within(rowOf("Tamsin Vale")).queryByRole("button", { name: "Switch to" })).toBeNull();
    expect(rowButton("Odile Marsh", "Delete").title).toBe("Delete user");
  });

  it("moves the you tag and the missing Switch to when switching users", async () => {
    const { user, stored } = open("list");
    await user.click(rowButton("Juniper Acre", "Switch to"));
    expect(stored().currentUserId).toBe("u_juniper");
    expect(title()).toBe("Manage users");
    expect(youRow()).toEqual([rowOf("Juniper Acre")]);
    expect(within(rowOf("Juniper Acre")).queryByRole("button", { name: "Switch to" })).toBeNull();
    expect(rowButton("Tamsin Vale", "Switch to")).toBeTruthy();
  });

  it("keeps the focus in the row whose Switch to was pressed by key, on its Edit", async () => {
    const { user, stored } = open("list");
    rowButton("Juniper Acre", "Switch to").focus();
    await user.keyboard("{Enter}");
    expect(stored().currentUserId).toBe("u_juniper");
    expect(document.activeElement).toBe(rowButton("Juniper Acre", "Edit"));
  });

  it("describes each row's buttons by the row's person, keeping their names", () => {
    open("list");
    for (const action of ["Switch to", "Edit", "Delete"]) {
      const button = rowButton("Odile Marsh", action);
      expect(button).toHaveProperty("textContent", action);
      expect(screen.getByRole("button", { name: action, description: "Odile Marsh" })).toBe(button);
    }
  });

  it("says members and disables Delete when only one user is left", () => {
    const state = editableSeed();
    state.users = state.users.slice(0, 1);
    open("list", state);
    expect(screen.getByText("1 members")).toBeTruthy();
    const remove = rowButton("Tamsin Vale", "Delete");
    expect(remove.disabled).toBe(true);
    expect(remove.title).toBe("Can't delete the last user");
  });
});

describe("PeopleManager deletion", () => {
  it("asks in the list, and Cancel keeps the user", async () => {
    const { user, stored } = open("list");
    await user.click(rowButton("Rufus Penhale", "Delete"));
    expect(confirmBar()?.textContent).toBe("Delete Rufus Penhale? Their messages stay in the transcript.CancelDelete");
    expect(within(confirmBar()!).getByText("Rufus Penhale").tagName).toBe("B");
    expect(document.activeElement).toBe(within(confirmBar()!).getByRole("button", { name: "Cancel" }));
    await user.click(within(confirmBar()!).getByRole("button", { name: "Cancel" }));
    expect(confirmBar()).toBeNull();
    expect(stored().users).toHaveLength(6);
  });

  it("replaces an earlier pending user and deletes only the one confirmed", async () => {
    const { user, stored } = open("list");
    await user.click(rowButton("Rufus Penhale", "Delete"));
    await user.click(rowButton("Wren Ashby", "Delete"));
    expect(within(confirmBar()!).getByText("Wren Ashby")).toBeTruthy();
    await user.click(within(confirmBar()!).getByRole("button", { name: "Delete" }));
    expect(confirmBar()).toBeNull();
    expect(wellFormed(stored()).users.map((u) => u.id)).toEqual(["u_tamsin", "u_odile", "u_rufus", "u_juniper", "u_casimir"]);
    expect(screen.getByText("5 members")).toBeTruthy();
    // Wren's group with Tamsin and Casimir is left with two members and goes.
    expect(wellFormed(stored()).dmGroups.map((group) => group.id)).toEqual(["d_planning", "d_launch"]);
  });

  it("deleting the current user makes the first remaining user current", async () => {
    const { user, stored } = open("list");
    await user.click(rowButton("Tamsin Vale", "Delete"));
    await user.click(within(confirmBar()!).getByRole("button", { name: "Delete" }));
    expect(stored().currentUserId).toBe("u_odile");
    expect(youRow()).toEqual([rowOf("Odile Marsh")]);
  });

  it("keeps a pending deletion across a visit to the forms", async () => {
    const { user } = open("list");
    await user.click(rowButton("Casimir Holt", "Delete"));
    await user.click(screen.getByRole("button", { name: "+ Add user" }));
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    await user.click(rowButton("Casimir Holt", "Edit"));
    await user.clear(screen.getByRole("textbox", { name: "Full name" }));
    await addUser(user, "Cas Holt");
    expect(title()).toBe("Manage users");
    // The question names the user as just saved.
    expect(within(confirmBar()!).getByText("Cas Holt")).toBeTruthy();
  });
});

describe("PeopleManager modes", () => {
  it.each([
    ["add", "Cancel", "closes"],
    ["list", "Cancel", "returns"],
    ["add", "submit", "closes"],
    ["list", "submit", "returns"],
  ] as const)("opened in %s mode, %s in the add form %s", async (initialMode, action, outcome) => {
    const { user, onClose, stored } = open(initialMode);
    if (initialMode === "list") await user.click(screen.getByRole("button", { name: "+ Add user" }));
    expect(title()).toBe("Add user");
    expect(dialog().style.width).toBe("460px");
    if (action === "submit") await addUser(user, "Build Bot");
    else await user.click(screen.getByRole("button", { name: "Cancel" }));

    expect(onClose).toHaveBeenCalledTimes(outcome === "closes" ? 1 : 0);
    if (outcome === "returns") {
      expect(title()).toBe("Manage users");
      expect(document.activeElement).toBe(screen.getByRole("button", { name: "+ Add user" }));
    }
    const users = stored().users;
    if (action === "submit") {
      expect(users.at(-1)).toMatchObject({ displayName: "Build Bot", name: "build", id: expect.stringMatching(/^u_/) });
      expect(stored().currentUserId).toBe("u_tamsin");
    } else {
      expect(users).toHaveLength(6);
    }
  });

  it("edits a user in place, keeping its id and place", async () => {
    const { user, stored } = open("list");
    await user.click(rowButton("Odile Marsh", "Edit"));
    expect(title()).toBe("Edit user");
    const fullName = screen.getByRole<HTMLInputElement>("textbox", { name: "Full name" });
    expect(fullName.value).toBe("Odile Marsh");
    await user.clear(fullName);
    await user.type(fullName, "Odile Marsh-Penhale");
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    expect(title()).toBe("Manage users");
    expect(rowOf("Odile Marsh-Penhale")).toBe(rows()[1]);
    expect(stored().users[1]).toEqual({ ...createSeedState().users[1], displayName: "Odile Marsh-Penhale" });
  });

  it("Cancel in the edit form returns to the list without saving", async () => {
    const { user, stored } = open("list");
    await user.click(rowButton("Wren Ashby", "Edit"));
    await user.type(screen.getByRole("textbox", { name: "Title" }), " and more");
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    expect(title()).toBe("Manage users");
    expect(wellFormed(stored()).users[5].title).toBe("Networking");
  });

  it.each(["list", "add", "edit"])("Escape in %s mode closes the whole manager without saving", async (mode) => {
    const { user, onClose, stored } = open(mode === "add" ? "add" : "list");
    if (mode === "edit") await user.click(rowButton("Wren Ashby", "Edit"));
    if (mode !== "list") await user.type(screen.getByRole("textbox", { name: "Title" }), "Changed");
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledOnce();
    expect(stored().users).toEqual(createSeedState().users);
  });

  it("builds a fresh form on every visit", async () => {
    const { user } = open("list");
    await user.click(screen.getByRole("button", { name: "+ Add user" }));
    await user.type(screen.getByRole("textbox", { name: "Full name" }), "Half typed");
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    await user.click(screen.getByRole("button", { name: "+ Add user" }));
    expect(screen.getByRole<HTMLInputElement>("textbox", { name: "Full name" }).value).toBe("");
  });

  it("skips malformed user records instead of failing", () => {
    const state = editableSeed();
    state.users = [state.users[0], null, 5, { displayName: "No id" }] as unknown as typeof state.users;
    open("list", state);
    expect(rows()).toHaveLength(1);
    expect(screen.getByText("1 members")).toBeTruthy();
  });
});
