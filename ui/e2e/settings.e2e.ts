import { describe, expect, it } from "vitest";
import { chooseFile, PNG_DATA_URL, useImageFiles } from "./dialogFiles";
import { firstStartState, openWorkspaceSettings, storedState, storedStateScript, useApp } from "./harness";

const app = useApp();
const files = useImageFiles();

async function seedWithLogo(logo: string | null) {
  const state = await firstStartState(app);
  return storedStateScript({ ...state, workspace: { ...state.workspace, logo } });
}

describe("workspace settings in the browser", () => {
  it("Cancel after choosing a new image leaves the stored logo, which shows again on reopening", async () => {
    const page = await app.open({ init: await seedWithLogo(PNG_DATA_URL) });
    let dialog = await openWorkspaceSettings(page);
    const preview = dialog.getByRole("img", { name: "Fernwick HQ" });
    expect(await preview.getAttribute("src")).toBe(PNG_DATA_URL);
    await chooseFile(page, dialog.getByRole("button", { name: "Replace image" }), files.svg);
    await expect.poll(() => preview.getAttribute("src")).toMatch(/^data:image\/svg\+xml;base64,/);
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    expect((await storedState(page)).workspace.logo).toBe(PNG_DATA_URL);

    dialog = await openWorkspaceSettings(page);
    expect(await dialog.getByRole("img", { name: "Fernwick HQ" }).getAttribute("src")).toBe(PNG_DATA_URL);
  });

  it("Remove and Save store no logo, and every workspace tile shows initials", async () => {
    const page = await app.open({ init: await seedWithLogo(PNG_DATA_URL) });
    expect(await page.locator(".ws-logo-img").count()).toBe(1);
    const dialog = await openWorkspaceSettings(page);
    await dialog.getByRole("button", { name: "Remove" }).click();
    expect(await dialog.locator(".ws-logo-fallback").getAttribute("data-initials")).toBe("FH");
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.waitFor({ state: "detached" });

    expect((await storedState(page)).workspace).toStrictEqual({ name: "Fernwick HQ", logo: null });
    expect(await page.locator(".ws-logo-img").count()).toBe(0);
    expect(await page.locator(".rail-workspace .ws-logo-fallback").getAttribute("data-initials")).toBe("FH");
  });

  it.each([
    ["a text file", "text", "Please choose an image file (PNG, JPG, SVG, \u2026)."],
    ["a PNG of 2,097,153 bytes", "overLimit", "That image is over 2 MB. Pick a smaller one."],
  ] as const)("refuses %s with its message, keeps the valid image and saves it", async (_what, file, message) => {
    const page = await app.open();
    const dialog = await openWorkspaceSettings(page);
    await chooseFile(page, dialog.getByRole("button", { name: "Upload image" }), files.png);
    const preview = dialog.getByRole("img", { name: "Fernwick HQ" });
    await expect.poll(() => preview.getAttribute("src")).toBe(PNG_DATA_URL);

    await chooseFile(page, dialog.getByRole("button", { name: "Replace image" }), files[file]);
    await expect.poll(() => dialog.getByRole("alert").textContent()).toBe(message);
    expect(await preview.getAttribute("src")).toBe(PNG_DATA_URL);

    await dialog.getByRole("button", { name: "Save" }).click();
    expect((await storedState(page)).workspace.logo).toBe(PNG_DATA_URL);
    expect(await page.locator(".rail-workspace img").getAttribute("src")).toBe(PNG_DATA_URL);
  });

  it.each([
    ["an SVG", "svg", /^data:image\/svg\+xml;base64,/],
    ["a PNG of exactly 2,097,152 bytes", "exactLimit", /^data:image\/png;base64,iVBORw0KGgo/],
  ] as const)("accepts %s", async (_what, file, dataUrl) => {
    const page = await app.open();
    const dialog = await openWorkspaceSettings(page);
    await chooseFile(page, dialog.getByRole("button", { name: "Upload image" }), files[file]);
    const preview = dialog.getByRole("img", { name: "Fernwick HQ" });
    await expect.poll(() => preview.getAttribute("src"), { timeout: 10_000 }).toMatch(dataUrl);
    expect(await dialog.getByRole("alert").count()).toBe(0);
    // A refused file, then the same valid file again: the second choice is handled anew and clears the line.
    await chooseFile(page, dialog.getByRole("button", { name: "Replace image" }), files.text);
    await expect.poll(() => dialog.getByRole("alert").count()).toBe(1);
    await chooseFile(page, dialog.getByRole("button", { name: "Replace image" }), files[file]);
    await expect.poll(() => dialog.getByRole("alert").count()).toBe(0);
  });

  it("stores a cleared name as Untitled workspace and shows it at once; Enter alone saves nothing", async () => {
    const page = await app.open();
    const dialog = await openWorkspaceSettings(page);
    const name = dialog.getByRole("textbox", { name: "Workspace name" });
    await name.fill("   ");
    expect(await dialog.locator(".ws-logo-fallback").getAttribute("data-initials")).toBe("");
    await name.fill("");
    expect(await dialog.locator(".ws-logo-fallback").getAttribute("data-initials")).toBe("?");
    await name.press("Enter");
    expect((await storedState(page)).workspace.name).toBe("Fernwick HQ");
    expect(await dialog.isVisible()).toBe(true);

    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.waitFor({ state: "detached" });
    expect((await storedState(page)).workspace.name).toBe("Untitled workspace");
    expect(await page.locator(".workspace-name").textContent()).toBe("Untitled workspace");
    expect(await page.locator(".rail-workspace").getAttribute("title")).toBe("Untitled workspace \u2014 workspace settings");
    expect(await page.locator(".rail-workspace .ws-logo-fallback").getAttribute("data-initials")).toBe("UW");
  });
});
