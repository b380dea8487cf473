// Browser implementation of the platform services, also used inside the
// desktop host, whose web view keeps local storage per application.
import type { ChosenFile, FileFilter, KeyValueStore, PlatformServices } from "./services";

export const browserStorage: KeyValueStore = {
  get: (key) => window.localStorage.getItem(key),
  set: (key, value) => window.localStorage.setItem(key, value),
};

function acceptAttribute(filter: FileFilter): string {
  return [...filter.mediaTypes, ...filter.extensions].join(",");
}

/**
 * One hidden file input per choice: it is removed as soon as it reports, so a
 * later choice of the same file counts as a new one.
 */
export function chooseFile(filter: FileFilter): Promise<ChosenFile | null> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = acceptAttribute(filter);
    input.hidden = true;
    input.setAttribute("data-file-chooser", "");
    const report = (file: File | null) => {
      input.value = "";
      input.remove();
      resolve(file ? { name: file.name, type: file.type, size: file.size, content: file } : null);
    };
    input.addEventListener("change", () => report(input.files?.[0] ?? null), { once: true });
    input.addEventListener("cancel", () => report(null), { once: true });
    document.body.appendChild(input);
    input.click();
  });
}

/** Decodes bytes as text: a BOM selects UTF-8, UTF-16LE or UTF-16BE and is dropped; bad sequences become U+FFFD. */
export function decodeText(bytes: Uint8Array): string {
  let encoding = "utf-8";
  if (bytes[0] === 0xff && bytes[1] === 0xfe) encoding = "utf-16le";
  else if (bytes[0] === 0xfe && bytes[1] === 0xff) encoding = "utf-16be";
  // TextDecoder strips a BOM that matches its encoding and replaces malformed input.
  return new TextDecoder(encoding).decode(bytes);
}

async function readAsText(file: ChosenFile): Promise<string> {
  return decodeText(new Uint8Array(await file.content.arrayBuffer()));
}

function readAsDataUrl(file: ChosenFile): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error("read failed"));
    reader.readAsDataURL(file.content);
  });
}

function download(text: string, mediaType: string, fileName: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: mediaType }));
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.hidden = true;
  document.body.appendChild(link);
  link.click();
  link.remove();
  // Give the browser a moment to start the download before the URL goes.
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

export const browserServices: PlatformServices = {
  storage: browserStorage,
  chooseFile,
  readAsText,
  readAsDataUrl,
  download,
};
