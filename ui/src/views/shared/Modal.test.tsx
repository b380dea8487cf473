import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";
import { Modal } from "./Modal";

function Opener({ onClose }: { onClose?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>Open</button>
      {open && (
        <Modal
          title="Rename"
          onClose={() => {
            onClose?.();
            setOpen(false);
          }}
        >
          <input aria-label="Name" />
          <button>Save</button>
        </Modal>
      )}
    </>
  );
}

describe("Modal", () => {
  it("is a modal dialog named by its title, with a close button", () => {
    render(
      <Modal title="Load configuration?" onClose={() => {}}>
        body
      </Modal>,
    );
    const dialog = screen.getByRole("dialog", { name: "Load configuration?" });
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(screen.getByRole("button", { name: "Close" }).textContent).toBe("✕");
  });

  it.each<[string, () => void, boolean]>([
    ["the close button", () => fireEvent.click(screen.getByRole("button", { name: "Close" })), true],
    ["Escape on the page", () => fireEvent.keyDown(document.body, { key: "Escape" }), true],
    ["Escape in a text field", () => fireEvent.keyDown(screen.getByLabelText("Name"), { key: "Escape" }), true],
    ["a press on the backdrop, before release", () => fireEvent.mouseDown(document.querySelector(".modal-backdrop")!), true],
    [
      "a press inside released on the backdrop",
      () => {
        fireEvent.mouseDown(screen.getByLabelText("Name"));
        fireEvent.mouseUp(document.querySelector(".modal-backdrop")!);
        fireEvent.click(document.querySelector(".modal-backdrop")!);
      },
      false,
    ],
    ["a press on the box's own padding", () => fireEvent.mouseDown(screen.getByRole("dialog")), false],
    ["another key", () => fireEvent.keyDown(screen.getByLabelText("Name"), { key: "Enter" }), false],
    ["Escape that ends a text composition", () => fireEvent.keyDown(document.body, { key: "Escape", isComposing: true }), false],
  ])("on %s, closes: %s", (_how, act, closes) => {
    const onClose = vi.fn();
    render(
      <Modal title="Rename" onClose={onClose}>
        <input aria-label="Name" />
      </Modal>,
    );
    act();
    expect(onClose).toHaveBeenCalledTimes(closes ? 1 : 0);
  });

  it("stops listening for Escape once closed", async () => {
    const onClose = vi.fn();
    render(<Opener onClose={onClose} />);
    await userEvent.click(screen.getByRole("button", { name: "Open" }));
    await userEvent.keyboard("{Escape}");
    await userEvent.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("answers Escape as soon as it is in the document", async () => {
    // Rendered outside act, as in the app, so that effects run when React
    // schedules them rather than before the test goes on.
    const actEnvironment = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const wasAct = actEnvironment.IS_REACT_ACT_ENVIRONMENT;
    actEnvironment.IS_REACT_ACT_ENVIRONMENT = false;
    const onClose = vi.fn();
    const container = document.body.appendChild(document.createElement("div"));
    const root = createRoot(container);
    try {
      const pressed = new Promise<void>((resolve) => {
        const observer = new MutationObserver(() => {
          if (!document.querySelector('[role="dialog"]')) return;
          observer.disconnect();
          fireEvent.keyDown(document.body, { key: "Escape" });
          resolve();
        });
        observer.observe(document.body, { childList: true, subtree: true });
      });
      root.render(<Modal title="Rename" onClose={onClose} />);
      await pressed;
      expect(onClose).toHaveBeenCalledTimes(1);
    } finally {
      root.unmount();
      container.remove();
      actEnvironment.IS_REACT_ACT_ENVIRONMENT = wasAct;
    }
  });

  it("closes only the topmost of two stacked dialogs on Escape", () => {
    const outer = vi.fn();
    const inner = vi.fn();
    render(
      <Modal title="Outer" onClose={outer}>
        <Modal title="Inner" onClose={inner} />
      </Modal>,
    );
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(inner).toHaveBeenCalledTimes(1);
    expect(outer).not.toHaveBeenCalled();
  });

  it("takes the focus on open, keeps Tab inside and gives the focus back on close", async () => {
    const user = userEvent.setup();
    render(<Opener />);
    const opener = screen.getByRole("button", { name: "Open" });
    await user.click(opener);
    const dialog = screen.getByRole("dialog");
    expect(dialog.contains(document.activeElement)).toBe(true);

    await user.tab();
    await user.tab();
    await user.tab();
    await user.tab();
    expect(dialog.contains(document.activeElement)).toBe(true);

    await user.keyboard("{Escape}");
    expect(document.activeElement).toBe(opener);
  });

  it("makes everything beside the topmost dialog inert while shown, and gives it back on close", () => {
    const inertBefore = document.body.appendChild(document.createElement("div"));
    inertBefore.setAttribute("inert", "");
    function Stack({ inner }: { inner: boolean }) {
      return (
        <Modal title="Outer" onClose={() => {}}>
          {inner && <Modal title="Inner" onClose={() => {}} />}
        </Modal>
      );
    }
    const { container, rerender, unmount } = render(<Stack inner={false} />);
    const inert = () =>
      [container, screen.getByRole("dialog", { name: "Outer" }), screen.queryByRole("dialog", { name: "Inner" })].map(
        (element) => element?.closest("[inert]") !== null && element !== null,
      );
    // The page, the outer dialog, the inner dialog.
    expect(inert()).toEqual([true, false, false]);
    rerender(<Stack inner />);
    expect(inert()).toEqual([true, true, false]);
    rerender(<Stack inner={false} />);
    expect(inert()).toEqual([true, false, false]);
    unmount();
    expect(container.hasAttribute("inert")).toBe(false);
    expect(inertBefore.hasAttribute("inert")).toBe(true);
    inertBefore.remove();
  });

  it("leaves the focus on a field the caller focused", () => {
    render(
      <Modal title="Rename" onClose={() => {}}>
        <input aria-label="Name" autoFocus />
      </Modal>,
    );
    expect(document.activeElement).toBe(screen.getByLabelText("Name"));
  });
});
