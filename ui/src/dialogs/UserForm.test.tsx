import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { User } from "../store/model";
import { AVATAR_COLORS } from "../store/model";
import type { ChosenFile } from "../platform/services";
import { chosenFile, PNG_BYTES, PNG_DATA_URL, renderWithStore, type HarnessOptions } from "../../test/storeHarness";
import { UserForm } from "./UserForm";
import { captionTexts } from "../../test/fieldCaptions";

const ODILE: User = {
  id: "u_odile",
  name: "odile",
  displayName: "Odile Marsh",
  title: "Principal Engineer",
  avatarColor: "#2eb67d",
  avatar: null,
  status: "away",
};

function open(initial?: User, options: HarnessOptions = {}) {
  const onSubmit = vi.fn();
  const onCancel = vi.fn();
  const harness = renderWithStore(
    <UserForm initial={initial} submitLabel={initial ? "Save changes" : "Add user"} onSubmit={onSubmit} onCancel={onCancel} />,
    options,
  );
  return { ...harness, onSubmit, onCancel, user: userEvent.setup() };
}

const field = (name: string) => screen.getByRole<HTMLInputElement>("textbox", { name });
const swatches = () => within(screen.getByRole("group", { name: /^Avatar color/ })).getAllByRole("button");
const pressedSwatches = () => swatches().filter((swatch) => swatch.getAttribute("aria-pressed") === "true");
const preview = () =>
  within(screen.getByRole("group", { name: "Photo" })).getByText((_text, element) => element?.classList.contains("avatar") ?? false);
const errorText = () => screen.queryByRole("alert")?.textContent ?? null;

describe("UserForm entries", () => {
  it("starts empty for a new user, with the focus in the full name and one random swatch chosen", () => {
    open();
    expect(document.activeElement).toBe(field("Full name"));
    for (const name of ["Full name", "Username", "Title"]) expect(field(name).value).toBe("");
    expect(screen.getByRole<HTMLSelectElement>("combobox", { name: "Status" }).value).toBe("active");
    expect(swatches().map((swatch) => swatch.getAttribute("aria-label"))).toEqual(AVATAR_COLORS.map((color) => `Color ${color}`));
    expect(pressedSwatches()).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Upload photo" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Remove" })).toBeNull();
  });

  it("starts from the edited user and hands back its fields unchanged", async () => {
    const { user, onSubmit } = open(ODILE);
    expect(field("Full name").value).toBe("Odile Marsh");
    expect(field("Username").value).toBe("odile");
    expect(field("Title").value).toBe("Principal Engineer");
    expect(pressedSwatches().map((swatch) => swatch.getAttribute("aria-label"))).toEqual(["Color #2eb67d"]);
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    expect(onSubmit).toHaveBeenCalledExactlyOnceWith({
      displayName: "Odile Marsh",
      name: "odile",
      title: "Principal Engineer",
      status: "away",
      avatarColor: "#2eb67d",
      avatar: null,
    });
  });

  it("selects no swatch for an imported colour and keeps it until a swatch is clicked", async () => {
    const { user, onSubmit } = open({ ...ODILE, avatarColor: "#123456" });
    expect(pressedSwatches()).toEqual([]);
    expect(preview().style.backgroundColor).toBe("rgb(18, 52, 86)");
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    expect(onSubmit.mock.lastCall?.[0].avatarColor).toBe("#123456");
    await user.click(screen.getByRole("button", { name: "Color #f97316" }));
    expect(pressedSwatches().map((swatch) => swatch.getAttribute("aria-label"))).toEqual(["Color #f97316"]);
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    expect(onSubmit.mock.lastCall?.[0].avatarColor).toBe("#f97316");
  });

  it("offers and keeps an imported status outside the three", async () => {
    const { user, onSubmit } = open({ ...ODILE, status: "busy" as User["status"] });
    const status = screen.getByRole<HTMLSelectElement>("combobox", { name: "Status" });
    expect(Array.from(status.options, (option) => option.text)).toEqual(["Active", "Away", "Do not disturb", "Busy"]);
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    expect(onSubmit.mock.lastCall?.[0].status).toBe("busy");
    await user.selectOptions(status, "Do not disturb");
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    expect(onSubmit.mock.lastCall?.[0].status).toBe("dnd");
  });

  it("reads fields of the wrong kind in an imported user as missing", () => {
    const broken = { id: "u_x", displayName: 7, name: null, status: 3, avatarColor: false } as unknown as User;
    open(broken);
    expect(field("Full name").value).toBe("");
    expect(field("Username").value).toBe("");
    expect(screen.getByRole<HTMLSelectElement>("combobox", { name: "Status" }).value).toBe("active");
    expect(pressedSwatches()).toHaveLength(1);
  });

  it.each([
    ["Tamsin Vale", "", "TV"],
    ["", "build", "BU"],
    ["", "", "?"],
    ["   ", "tamsin", ""],
  ])("previews full name %j and user name %j as %j", async (fullName, userName, initials) => {
    const { user } = open();
    if (fullName) await user.type(field("Full name"), fullName);
    if (userName) await user.type(field("Username"), userName);
    expect(preview().getAttribute("data-initials")).toBe(initials);
  });
});

describe("UserForm field names", () => {
  it("names every field by its caption alone, also when filled", () => {
    open(ODILE);
    const fields: [role: string, name: string][] = [
      ["textbox", "Full name"],
      ["textbox", "Username"],
      ["textbox", "Title"],
      ["combobox", "Status"],
    ];
    for (const [role, name] of fields) expect(captionTexts(screen.getByRole(role, { name }))).toEqual([name]);
  });
});

describe("UserForm submit", () => {
  it.each(["Full name", "Username", "Title"])("submits on Enter in %s", async (name) => {
    const { user, onSubmit } = open();
    await user.type(field("Full name"), "Build Bot");
    await user.type(field(name), "{Enter}");
    expect(onSubmit).toHaveBeenCalledOnce();
    expect(onSubmit.mock.lastCall?.[0]).toMatchObject({ displayName: "Build Bot", name: "build", avatar: null });
  });

  it("normalises the typed user name and trims the title", async () => {
    const { user, onSubmit } = open();
    await user.type(field("Full name"), "  Build Bot ");
    await user.type(field("Username"), " @Build Bot ");
    await user.type(field("Title"), "  Automation  {Enter}");
    expect(onSubmit.mock.lastCall?.[0]).toMatchObject({ displayName: "Build Bot", name: "buildbot", title: "Automation" });
  });

  it("refuses a blank full name and keeps every entry", async () => {
    const { user, onSubmit } = open();
    await user.type(field("Full name"), "   ");
    await user.type(field("Username"), "ghost");
    await user.click(screen.getByRole("button", { name: "Color #0ea5e9" }));
    await user.click(screen.getByRole("button", { name: "Add user" }));
    expect(errorText()).toBe("Full name is required.");
    expect(onSubmit).not.toHaveBeenCalled();
    expect(field("Full name").value).toBe("   ");
    expect(field("Username").value).toBe("ghost");
    expect(pressedSwatches().map((swatch) => swatch.getAttribute("aria-label"))).toEqual(["Color #0ea5e9"]);
  });

  it("calls onCancel from Cancel without submitting", async () => {
    const { user, onSubmit, onCancel } = open(ODILE);
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onCancel).toHaveBeenCalledOnce();
    expect(onSubmit).not.toHaveBeenCalled();
  });
});

describe("UserForm photo", () => {
  const png = () => chosenFile("face.png", "image/png", PNG_BYTES);

  it("takes an image, shows it, and labels the colour as the fallback", async () => {
    const { user, onSubmit } = open(undefined, { files: [png()] });
    await user.type(field("Full name"), "Build Bot");
    await user.click(screen.getByRole("button", { name: "Upload photo" }));
    const image = await screen.findByRole<HTMLImageElement>("img", { name: "Build Bot" });
    expect(image.src).toBe(PNG_DATA_URL);
    expect(screen.getByText("(used if no photo)")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Replace photo" })).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Add user" }));
    expect(onSubmit.mock.lastCall?.[0].avatar).toBe(PNG_DATA_URL);
  });

  it("after Remove shows the initials on the chosen colour and submits no photo", async () => {
    const { user, onSubmit } = open({ ...ODILE, avatar: PNG_DATA_URL });
    await user.click(screen.getByRole("button", { name: "Color #7c3aed" }));
    await user.click(screen.getByRole("button", { name: "Remove" }));
    expect(screen.queryByRole("img")).toBeNull();
    expect(preview().getAttribute("data-initials")).toBe("OM");
    expect(preview().style.backgroundColor).toBe("rgb(124, 58, 237)");
    expect(screen.queryByText("(used if no photo)")).toBeNull();
    expect(screen.getByRole("button", { name: "Upload photo" })).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    expect(onSubmit.mock.lastCall?.[0].avatar).toBeNull();
  });

  const refusals: [string, ChosenFile, string][] = [
    ["a text file", chosenFile("notes.txt", "text/plain", 12), "Please choose an image file."],
    ["a file of unknown type", chosenFile("blob", "", 12), "Please choose an image file."],
    ["an image one byte over 2 MB", chosenFile("big.png", "image/png", 2_097_153), "That image is over 2 MB. Pick a smaller one."],
  ];

  it.each(refusals)("refuses %s and keeps the photo already taken", async (_what, refused, message) => {
    const { user, onSubmit } = open(undefined, { files: [png(), refused] });
    await user.type(field("Full name"), "Build Bot");
    await user.click(screen.getByRole("button", { name: "Upload photo" }));
    await screen.findByRole("img");
    await user.click(screen.getByRole("button", { name: "Replace photo" }));
    await vi.waitFor(() => expect(errorText()).toBe(message));
    expect(screen.getByRole<HTMLImageElement>("img").src).toBe(PNG_DATA_URL);
    // The error line does not stand in the way of a submit.
    await user.click(screen.getByRole("button", { name: "Add user" }));
    expect(onSubmit.mock.lastCall?.[0].avatar).toBe(PNG_DATA_URL);
  });

  it("accepts an SVG and an image of exactly 2 MB", async () => {
    const svg = chosenFile("logo.svg", "image/svg+xml", new TextEncoder().encode("<svg xmlns='http://www.w3.org/2000/svg'/>"));
    // jsdom encodes large files slowly; the size check is what matters here.
    const readAsDataUrl = async (file: ChosenFile) => `data:${file.type};base64,${file.size}`;
    const { user } = open(undefined, { files: [svg, chosenFile("edge.png", "image/png", 2_097_152)], readAsDataUrl });
    await user.type(field("Full name"), "Build Bot");
    await user.click(screen.getByRole("button", { name: "Upload photo" }));
    await vi.waitFor(() => expect(screen.getByRole<HTMLImageElement>("img").src).toBe("data:image/svg+xml;base64,41"));
    await user.click(screen.getByRole("button", { name: "Replace photo" }));
    await vi.waitFor(() => expect(screen.getByRole<HTMLImageElement>("img").src).toBe("data:image/png;base64,2097152"));
    expect(errorText()).toBeNull();
  });

  it("says so when the file cannot be read, and clears the line on the next choice", async () => {
    const readAsDataUrl = vi.fn().mockRejectedValueOnce(new Error("gone")).mockResolvedValue(PNG_DATA_URL);
    const { user } = open(undefined, { files: [png(), null], readAsDataUrl });
    await user.click(screen.getByRole("button", { name: "Upload photo" }));
    await vi.waitFor(() => expect(errorText()).toBe("Couldn't read that file."));
    expect(screen.queryByRole("img")).toBeNull();
    // A cancelled chooser still counts as a choice: the old message goes.
    await user.click(screen.getByRole("button", { name: "Upload photo" }));
    await vi.waitFor(() => expect(errorText()).toBeNull());
  });

  it("keeps the latest choice when an earlier read finishes last", async () => {
    let finishFirst: (url: string) => void = () => {};
    const readAsDataUrl = vi
      .fn()
      .mockImplementationOnce(() => new Promise<string>((resolve) => (finishFirst = resolve)))
      .mockResolvedValueOnce("data:image/png;base64,U0VDT05E");
    const { user } = open(undefined, { files: [png(), png()], readAsDataUrl });
    await user.type(field("Full name"), "Build Bot");
    await user.click(screen.getByRole("button", { name: "Upload photo" }));
    await user.click(screen.getByRole("button", { name: "Upload photo" }));
    await vi.waitFor(() => expect(screen.getByRole<HTMLImageElement>("img").src).toBe("data:image/png;base64,U0VDT05E"));
    await act(async () => finishFirst("data:image/png;base64,RklSU1Q="));
    expect(screen.getByRole<HTMLImageElement>("img").src).toBe("data:image/png;base64,U0VDT05E");
  });

  it("shows a stored photo that is not an image data URL as initials, and keeps it on save", async () => {
    const { user, onSubmit } = open({ ...ODILE, avatar: "https://example.com/face.png" });
    expect(screen.queryByRole("img")).toBeNull();
    expect(preview().getAttribute("data-initials")).toBe("OM");
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    expect(onSubmit.mock.lastCall?.[0].avatar).toBe("https://example.com/face.png");
  });
});
