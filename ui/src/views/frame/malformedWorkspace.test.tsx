// Every view and dialog over one workspace holding records of every wrong
// shape: each reads them through the store's readers, so each draws what is
// usable, skips what is not, and none fails.
import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { WorkspaceState } from "../../store/model";
import { MALFORMED_STATE_TEXT } from "../../../test/malformedFixture";
import { renderApp } from "../../../test/renderApp";

vi.setConfig({ testTimeout: 30_000 });

const sidebar = () => within(screen.getByRole("complementary", { name: "Sidebar" }));
const dialog = () => within(screen.getByRole("dialog"));
const rowLabels = (kind: string) =>
  Array.from(document.querySelectorAll(`.sidebar .${kind}`), (row) => row.getAttribute("aria-label"));

function open() {
  const state = { ...(JSON.parse(MALFORMED_STATE_TEXT) as WorkspaceState), currentUserId: "u_ok" };
  const errors = vi.spyOn(console, "error");
  const app = renderApp({ state });
  return { ...app, errors, user: userEvent.setup({ delay: null }) };
}

describe("a workspace with malformed records", () => {
  it("lists the channels and conversations it can and shows a channel's usable messages", async () => {
    const { user, errors } = open();
    expect(rowLabels("channel-item")).toEqual(["# nomembers", "# string", "# mixed", "# ", "# "]);
    // Groups: d_special without the current user; d_objects, whose other ids name
    // nobody, without a label. People: every other user record that is an
    // object, with or without an id.
    expect(rowLabels("dm-item")).toEqual(["Okay, you", "proto, ctor", null, "no id", "proto", "ctor"]);

    await user.click(sidebar().getByRole("button", { name: "# mixed" }));
    const rows = Array.from(document.querySelectorAll(".message"), (row) => [
      row.querySelector(".message-author")?.textContent,
      row.querySelector(".message-text")?.textContent,
      Array.from(row.querySelectorAll(".reaction"), (chip) => chip.textContent),
    ]);
    expect(rows).toEqual([
      ["Okay", "t", []],
      ["Deleted user", "r", ["__proto__ 1", "constructor 1"]],
    ]);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("mixed");
    expect(errors).not.toHaveBeenCalled();
  });

  it("manages, edits and picks only the users that have an id", async () => {
    const { user, errors, state } = open();
    await user.click(sidebar().getByRole("button", { name: "Odd" }));
    await user.click(screen.getByRole("menuitem", { name: "Edit / List users" }));
    expect(dialog().getByText("3 members")).toBeTruthy();
    const names = Array.from(document.querySelectorAll(".user-row-name span:first-child"), (name) => name.textContent);
    expect(names).toEqual(["Okay", "", ""]);

    // The user named "proto" has nothing but an id and a handle: the form starts from those.
    await user.click(within(document.querySelectorAll<HTMLElement>(".user-row")[1]).getByRole("button", { name: "Edit" }));
    expect(dialog().getByRole<HTMLInputElement>("textbox", { name: "Username" }).value).toBe("proto");
    await user.type(dialog().getByRole("textbox", { name: "Full name" }), "Proto Type{Enter}");
    expect(state().users[6]).toEqual({
      id: "__proto__",
      name: "proto",
      displayName: "Proto Type",
      title: "",
      status: "active",
      avatarColor: expect.any(String),
      avatar: null,
    });
    expect(state().users.slice(0, 6)).toEqual(JSON.parse(MALFORMED_STATE_TEXT).users.slice(0, 6));
    await user.keyboard("{Escape}");

    await user.click(sidebar().getAllByRole("button", { name: "New message" })[0]);
    const people = dialog()
      .getAllByRole("button", { pressed: false })
      .map((row) => row.getAttribute("aria-label"));
    expect(people).toEqual(["Proto Type @proto", "ctor @ctor"]);
    expect(errors).not.toHaveBeenCalled();
  });
});
