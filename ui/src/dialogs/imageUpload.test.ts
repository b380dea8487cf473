import { describe, expect, it, vi } from "vitest";
import type { ChosenFile } from "../platform/services";
import { IMAGE_SIZE_LIMIT, LOGO_MESSAGES, PHOTO_MESSAGES, takeImage } from "./imageUpload";

function file(type: string, size: number): ChosenFile {
  return { name: "f", type, size, content: new Blob([]) };
}

describe("takeImage", () => {
  const read = vi.fn(async (f: ChosenFile) => `data:${f.type};base64,AAAA`);

  it.each([
    ["image/png", IMAGE_SIZE_LIMIT, { kind: "image", dataUrl: "data:image/png;base64,AAAA" }],
    ["image/svg+xml", 10, { kind: "image", dataUrl: "data:image/svg+xml;base64,AAAA" }],
    ["image/png", IMAGE_SIZE_LIMIT + 1, { kind: "error", message: "That image is over 2 MB. Pick a smaller one." }],
    ["text/plain", 10, { kind: "error", message: "Please choose an image file." }],
    ["", 10, { kind: "error", message: "Please choose an image file." }],
    ["application/image/png", 10, { kind: "error", message: "Please choose an image file." }],
  ])("a %j file of %i bytes → %o", async (type, size, outcome) => {
    expect(await takeImage(file(type, size), read, PHOTO_MESSAGES)).toEqual(outcome);
  });

  it("checks the type before the size and never reads a refused file", async () => {
    read.mockClear();
    expect(await takeImage(file("text/plain", IMAGE_SIZE_LIMIT + 1), read, LOGO_MESSAGES)).toEqual({
      kind: "error",
      message: "Please choose an image file (PNG, JPG, SVG, \u2026).",
    });
    expect(read).not.toHaveBeenCalled();
  });

  it("reports nothing when no file was chosen", async () => {
    expect(await takeImage(null, read, PHOTO_MESSAGES)).toEqual({ kind: "none" });
  });

  it.each([
    [PHOTO_MESSAGES, "Couldn't read that file."],
    [LOGO_MESSAGES, "Couldn't read that file. Try another."],
  ])("turns a failed read into the dialog's own message", async (messages, message) => {
    const failing = async () => {
      throw new Error("disk gone");
    };
    expect(await takeImage(file("image/png", 10), failing, messages)).toEqual({ kind: "error", message });
  });
});
