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
    ["ArrowDown twice", "{ArrowDown}{ArrowDown}", 2],
    ["ArrowDown past the end", "{End}{ArrowDown}", 0],
    ["ArrowUp from the first entry", "{ArrowUp}", 6],
    ["Home after End", "{End}{Home}", 0],
  ])("keeps the focus inside: %s", async (_case, keys, expected) => {
    const { user, entries } = setup();
    await user.keyboard(keys);
    expect(document.activeElement).toBe(entries[expected]);
  });

  it("keeps its entries out of the Tab order, as one stop reached by the arrows", () => {
    const { entries } = setup();
    expect(entries.map((entry) => entry.tabIndex)).toEqual(entries.map(() => -1));
  });

  it.each([
    ["Tab", "{Tab}"],
    ["Shift+Tab", "{Shift>}{Tab}{/Shift}"],
  ])("asks to be dismissed on %s and lets the key go on", async (_case, keys) => {
    const { user, onDismiss, onChoose } = setup();
    let prevented: boolean | undefined;
    document.addEventListener("keydown", (event) => (prevented = event.defaultPrevented), { once: true });
    await user.keyboard(keys);
    expect(onDismiss).toHaveBeenCalledTimes(1);
    expect(prevented).toBe(false);
    expect(onChoose).not.toHaveBeenCalled();
  });

  it("never lets Enter press a control beneath it, and Escape leaves it open", async () => {
    const { user, onChoose, onDismiss } = setup();
    const beneath = vi.fn();
    screen.getByRole("button", { name: "beneath after" }).addEventListener("click", beneath);
    await user.keyboard("{End}{ArrowDown}{Enter}{Escape}");
    expect(beneath).not.toHaveBeenCalled();
    expect(onChoose).toHaveBeenCalledWith("workspaceSettings");
    expect(onDismiss).not.toHaveBeenCalled();
  });
});
