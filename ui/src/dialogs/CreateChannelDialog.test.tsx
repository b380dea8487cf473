import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { createSeedState } from "../store/seed";
import { CreateChannelDialog } from "./CreateChannelDialog";
import { renderWithStore } from "../../test/storeHarness";
import { editableSeed, wellFormed } from "../../test/wellFormed";
import { captionTexts } from "../../test/fieldCaptions";

function open(state = createSeedState()) {
  const onClose = vi.fn();
  const onCreated = vi.fn();
  const harness = renderWithStore(<CreateChannelDialog onClose={onClose} onCreated={onCreated} />, { state });
  return { ...harness, onClose, onCreated, user: userEvent.setup() };
}

const nameField = () => screen.getByRole<HTMLInputElement>("textbox", { name: "Name" });
const topicField = () => screen.getByRole<HTMLInputElement>("textbox", { name: "Topic (optional)" });

describe("CreateChannelDialog", () => {
  it("names its fields by their captions alone, not by the placeholder or the typed text", async () => {
    const { user } = open();
    await user.type(nameField(), "marketing");
    expect(captionTexts(nameField())).toEqual(["Name"]);
    expect(captionTexts(topicField())).toEqual(["Topic (optional)"]);
  });

  it("opens as a modal dialog with the focus in the name field", () => {
    open();
    expect(screen.getByRole("dialog", { name: "Create a channel" }).getAttribute("aria-modal")).toBe("true");
    expect(document.activeElement).toBe(nameField());
    expect(nameField().placeholder).toBe("marketing");
    expect(topicField().placeholder).toBe("What's this channel about?");
    expect((screen.getByRole("checkbox", { name: "Make private" }) as HTMLInputElement).checked).toBe(false);
  });

  it("stores the normalised channel at the end, with only the current user, and reports its id", async () => {
    const { user, stored, onCreated } = open();
    await user.type(nameField(), "  Product Launch  ");
    await user.type(topicField(), "   ");
    await user.click(screen.getByRole("checkbox", { name: "Make private" }));
    await user.click(screen.getByRole("button", { name: "Create" }));

    const channels = wellFormed(stored()).channels;
    expect(channels).toHaveLength(5);
    const created = channels[4];
    expect(created).toEqual({
      name: "product-launch",
      topic: "",
      isPrivate: true,
      memberIds: ["u_tamsin"],
      id: expect.stringMatching(/^c_/),
    });
    expect(onCreated).toHaveBeenCalledExactlyOnceWith(created.id);
  });

  it.each([["name"], ["topic"]])("submits on Enter in the %s field", async (field) => {
    const { user, stored, onCreated } = open();
    await user.type(nameField(), "ops");
    await user.type(topicField(), " Runbooks ");
    await user.type(field === "name" ? nameField() : topicField(), "{Enter}");
    expect(stored().channels.at(-1)).toMatchObject({ name: "ops", topic: "Runbooks", isPrivate: false });
    expect(onCreated).toHaveBeenCalledOnce();
  });

  it.each([
    ["#General", "#general already exists."],
    ["#", "Channel name is required."],
    ["   ", "Channel name is required."],
  ])("refuses %j with %j, keeping the entries and storing nothing", async (typed, message) => {
    const { user, stored, onCreated } = open();
    await user.type(nameField(), typed);
    await user.type(topicField(), "kept");
    await user.click(screen.getByRole("button", { name: "Create" }));

    expect(screen.getByRole("alert").textContent).toBe(message);
    expect(nameField().value).toBe(typed);
    expect(topicField().value).toBe("kept");
    expect(stored().channels).toHaveLength(4);
    expect(onCreated).not.toHaveBeenCalled();
  });

  it("keeps the error while typing and replaces it only on the next submit", async () => {
    const { user, onCreated } = open();
    await user.click(screen.getByRole("button", { name: "Create" }));
    await user.type(nameField(), "random");
    expect(screen.getByRole("alert").textContent).toBe("Channel name is required.");
    await user.keyboard("{Enter}");
    expect(screen.getByRole("alert").textContent).toBe("#random already exists.");
    await user.clear(nameField());
    await user.type(nameField(), "Random Stuff{Enter}");
    expect(onCreated).toHaveBeenCalledOnce();
  });

  it("lets an imported 'General' coexist with a new 'general'", async () => {
    const state = editableSeed();
    state.channels = [{ id: "c_imp", name: "General", topic: "", isPrivate: false, memberIds: [] }];
    const { user, stored } = open(state);
    await user.type(nameField(), "general{Enter}");
    expect(wellFormed(stored()).channels.map((channel) => channel.name)).toEqual(["General", "general"]);
  });

  it.each([
    ["Cancel", async (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole("button", { name: "Cancel" }))],
    ["Escape", async (user: ReturnType<typeof userEvent.setup>) => user.keyboard("{Escape}")],
    [
      "the close button",
      async (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole("button", { name: "Close" })),
    ],
  ])("%s closes without storing", async (_how, dismiss) => {
    const { user, stored, onClose, onCreated } = open();
    await user.type(nameField(), "draft");
    await dismiss(user);
    expect(onClose).toHaveBeenCalledOnce();
    expect(onCreated).not.toHaveBeenCalled();
    expect(stored().channels).toHaveLength(4);
  });
});
