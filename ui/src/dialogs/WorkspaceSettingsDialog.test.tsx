import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { ChosenFile } from "../platform/services";
import { chosenFile, PNG_BYTES, PNG_DATA_URL, renderWithStore, type HarnessOptions } from "../../test/storeHarness";
import { WorkspaceSettingsDialog } from "./WorkspaceSettingsDialog";
import { editableSeed } from "../../test/wellFormed";
import { captionTexts } from "../../test/fieldCaptions";

const STORED_LOGO = "data:image/svg+xml;base64,PHN2Zy8+";

function open(options: HarnessOptions & { logo?: string | null } = {}) {
  const state = editableSeed();
  if (options.logo !== undefined) state.workspace = { ...state.workspace, logo: options.logo };
  const onClose = vi.fn();
  const harness = renderWithStore(<WorkspaceSettingsDialog onClose={onClose} />, { ...options, state });
  return { ...harness, onClose, user: userEvent.setup() };
}

const nameField = () => screen.getByRole<HTMLInputElement>("textbox", { name: "Workspace name" });
const logoGroup = () => screen.getByRole("group", { name: "Logo" });
const previewImage = () => within(logoGroup()).queryByRole<HTMLImageElement>("img");
const previewTile = () => logoGroup().querySelector(".ws-logo-fallback");
const errorText = () => screen.queryByRole("alert")?.textContent ?? null;
const png = () => chosenFile("logo.png", "image/png", PNG_BYTES);

describe("WorkspaceSettingsDialog", () => {
  it("names the name field by its caption alone, not by the name in it", () => {
    open();
    expect(nameField().value).toBe("Fernwick HQ");
    expect(captionTexts(nameField())).toEqual(["Workspace name"]);
  });

  it("starts from the stored name with the focus in it, and shows the hint", () => {
    open();
    expect(screen.getByRole("dialog", { name: "Workspace settings" })).toBeTruthy();
    expect(document.activeElement).toBe(nameField());
    expect(nameField().value).toBe("Fernwick HQ");
    expect(nameField().placeholder).toBe("Fernwick HQ");
    expect(previewTile()?.getAttribute("data-initials")).toBe("FH");
    expect(screen.getByText(/^PNG, JPG/).textContent).toBe(
      "PNG, JPG, or SVG up to 2\u00a0MB. With no logo, the workspace shows an initials tile. Stored locally in your browser.",
    );
    expect(screen.getByRole("button", { name: "Upload image" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Remove" })).toBeNull();
  });

  it.each([
    ["", "?"],
    ["   ", ""],
    ["acme", "AC"],
  ])("previews the typed name %j as %j", async (typed, initials) => {
    const { user } = open();
    await user.clear(nameField());
    if (typed) await user.type(nameField(), typed);
    expect(previewTile()?.getAttribute("data-initials")).toBe(initials);
  });

  it.each([
    ["  Acme  ", "Acme"],
    ["   ", "Untitled workspace"],
    ["", "Untitled workspace"],
  ])("saves %j as %j with exactly the name and the logo", async (typed, saved) => {
    const { user, stored, onClose } = open({ logo: STORED_LOGO });
    await user.clear(nameField());
    if (typed) await user.type(nameField(), typed);
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(stored().workspace).toStrictEqual({ name: saved, logo: STORED_LOGO });
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("does not save on Enter in the name field", async () => {
    const { user, stored, onClose } = open();
    await user.clear(nameField());
    await user.type(nameField(), "Acme{Enter}");
    expect(stored().workspace.name).toBe("Fernwick HQ");
    expect(onClose).not.toHaveBeenCalled();
  });

  it.each(["Cancel", "{Escape}"])("%s leaves the stored workspace as it was, also after a new logo", async (how) => {
    const { user, stored, onClose } = open({ logo: STORED_LOGO, files: [png()] });
    await user.type(nameField(), " 2");
    await user.click(screen.getByRole("button", { name: "Replace image" }));
    await vi.waitFor(() => expect(previewImage()?.src).toBe(PNG_DATA_URL));
    if (how === "Cancel") await user.click(screen.getByRole("button", { name: "Cancel" }));
    else await user.keyboard(how);
    expect(onClose).toHaveBeenCalledOnce();
    expect(stored().workspace).toEqual({ name: "Fernwick HQ", logo: STORED_LOGO });
  });

  it("Remove then Save stores no logo", async () => {
    const { user, stored } = open({ logo: STORED_LOGO });
    expect(previewImage()?.src).toBe(STORED_LOGO);
    await user.click(screen.getByRole("button", { name: "Remove" }));
    expect(previewImage()).toBeNull();
    expect(previewTile()?.getAttribute("data-initials")).toBe("FH");
    expect(screen.getByRole("button", { name: "Upload image" })).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(stored().workspace).toStrictEqual({ name: "Fernwick HQ", logo: null });
  });

  const refusals: [string, ChosenFile, string][] = [
    ["a text file", chosenFile("notes.txt", "text/plain", 10), "Please choose an image file (PNG, JPG, SVG, \u2026)."],
    ["an image one byte over 2 MB", chosenFile("big.png", "image/png", 2_097_153), "That image is over 2 MB. Pick a smaller one."],
  ];

  it.each(refusals)("refuses %s, keeps the valid image and still saves it", async (_what, refused, message) => {
    const { user, stored } = open({ files: [png(), refused] });
    await user.click(screen.getByRole("button", { name: "Upload image" }));
    await vi.waitFor(() => expect(previewImage()?.src).toBe(PNG_DATA_URL));
    await user.click(screen.getByRole("button", { name: "Replace image" }));
    await vi.waitFor(() => expect(errorText()).toBe(message));
    expect(previewImage()?.src).toBe(PNG_DATA_URL);
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(stored().workspace.logo).toBe(PNG_DATA_URL);
  });

  it("says the file could not be read and keeps the stored logo", async () => {
    const readAsDataUrl = vi.fn().mockRejectedValue(new Error("gone"));
    const { user } = open({ logo: STORED_LOGO, files: [png()], readAsDataUrl });
    await user.click(screen.getByRole("button", { name: "Replace image" }));
    await vi.waitFor(() => expect(errorText()).toBe("Couldn't read that file. Try another."));
    expect(previewImage()?.src).toBe(STORED_LOGO);
  });

  it("takes an image of exactly 2 MB", async () => {
    const readAsDataUrl = async (file: ChosenFile) => `data:${file.type};base64,${file.size}`;
    const { user } = open({ files: [chosenFile("edge.png", "image/png", 2_097_152)], readAsDataUrl });
    await user.click(screen.getByRole("button", { name: "Upload image" }));
    await vi.waitFor(() => expect(previewImage()?.src).toBe("data:image/png;base64,2097152"));
    expect(errorText()).toBeNull();
  });
});
