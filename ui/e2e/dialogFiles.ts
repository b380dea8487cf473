// Real files on disk for the upload tests, and choosing a file through the
// page's chooser.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { FileChooser, Locator, Page } from "playwright-core";
import { afterAll, beforeAll } from "vitest";

/** A 2 × 2 PNG in four colours. */
export const PNG_BASE64 =
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGPQ21b7ZpMeg9nRDw/kogAtSAZxDYeoPQAAAABJRU5ErkJggg==";
export const PNG_DATA_URL = `data:image/png;base64,${PNG_BASE64}`;

const SVG = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#7c3aed"/><circle cx="5" cy="5" r="3" fill="#ecb22e"/></svg>`;

export interface ImageFiles {
  png: string;
  svg: string;
  text: string;
  /** A PNG padded to exactly 2,097,152 bytes. */
  exactLimit: string;
  /** One byte more. */
  overLimit: string;
}

/** Writes the files into a fresh temporary folder for the test file, removed afterwards. */
export function useImageFiles(): ImageFiles {
  const files = {} as ImageFiles;
  let dir = "";
  beforeAll(() => {
    dir = mkdtempSync(join(tmpdir(), "murmurel-images-"));
    const png = Buffer.from(PNG_BASE64, "base64");
    const padded = (size: number) => Buffer.concat([png, Buffer.alloc(size - png.length)]);
    const write = (name: string, content: string | Buffer) => {
      const path = join(dir, name);
      writeFileSync(path, content);
      return path;
    };
    Object.assign(files, {
      png: write("tile.png", png),
      svg: write("badge.svg", SVG),
      text: write("notes.txt", "not a picture\n"),
      exactLimit: write("exact.png", padded(2_097_152)),
      overLimit: write("over.png", padded(2_097_153)),
    });
  });
  afterAll(() => {
    if (dir) rmSync(dir, { recursive: true, force: true });
  });
  return files;
}

/** Presses `button`, which opens the file chooser, and picks `files` (a path or an in-memory file) in it. */
export async function chooseFile(page: Page, button: Locator, files: Parameters<FileChooser["setFiles"]>[0]): Promise<FileChooser> {
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), button.click()]);
  await chooser.setFiles(files);
  return chooser;
}
