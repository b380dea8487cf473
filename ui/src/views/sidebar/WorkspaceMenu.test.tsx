import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { WorkspaceMenu } from "./WorkspaceMenu";

function setup() {
  const onChoose = vi.fn();
  const onDismiss = vi.fn();
  render(
    <>
      <button type="button">beneath before</button>
      <WorkspaceMenu onChoose={onChoose} onDismiss={onDismiss} />
      <button type="button">beneath after</button>
    </>,
  );
  const entries = screen.getAllByRole("menuitem");
  return { user: userEvent.setup({ delay: null }), onChoose, onDismiss, entries };
}

describe("WorkspaceMenu keyboard", () => {
  it("opens with the focus on its first entry", () => {
    const { entries } = setup();
    expect(document.activeElement).toBe(entries[0]);
  });

  it.each([
    ["Tab from the last entry", "{End}{Tab}", 0],
    ["Shift+Tab from the first entry", "{Shift>}{Tab}{/Shift}", 6],
    ["Tab twice", "{Tab}{Tab}", 2],
    ["ArrowDown past the end", "{End}{ArrowDown}", 0],
    ["ArrowUp from the first entry", "{ArrowUp}", 6],
  ])("keeps the focus inside: %s", async (_case, keys, expected) => {
    const { user, entries } = setup();
    await user.keyboard(keys);
    expect(document.activeElement).toBe(entries[expected]);
  });

  it("never lets Enter press a control beneath it, and Escape leaves it open", async () => {
    const { user, onChoose, onDismiss } = setup();
    const beneath = vi.fn();
    screen.getByRole("button", { name: "beneath after" }).addEventListener("click", beneath);
    await user.keyboard("{End}{Tab}{Enter}{Escape}");
    expect(beneath).not.toHaveBeenCalled();
    expect(onChoose).toHaveBeenCalledWith("workspaceSettings");
    expect(onDismiss).not.toHaveBeenCalled();
  });
});
