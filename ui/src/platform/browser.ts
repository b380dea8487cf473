// Browser implementation of the platform services, also used inside the
// desktop host, whose web view keeps local storage per application.
import { hostBridge, hostStorageHealth, saveWithHost } from "./host";
import type { ChosenFile, FileFilter, KeyValueStore, PlatformServices, StorageCounting } from "./services";

/**
 * WebKit (the desktop host's WebKitGTK, Safari) counts a Latin-1 string held
 * in 8 bits at one byte per character; Blink and Gecko count every string at
 * two bytes per code unit. Blink names itself "AppleWebKit" too, so it is told
 * apart by its own tokens.
 */
export function storageCountingOf(userAgent: string): StorageCounting {
  return /AppleWebKit\//.test(userAgent) && !/Chrome\/|Chromium\/|CriOS\/|Edg\//.test(userAgent) ? "latin1" : "utf16";
}

export const browserStorage: KeyValueStore = {
  get: (key) => window.localStorage.getItem(key),
  set: (key, value) => window.localStorage.setItem(key, value),
  counting: typeof navigator === "undefined" ? "utf16" : storageCountingOf(navigator.userAgent),
};

function acceptAttribute(filter: FileFilter): string {
  return [...filter.mediaTypes, ...filter.extensions].join(",");
}

// The choice still waiting for the user, if any. A new choice answers it with
// null, so a chooser whose platform never reports a cancel cannot linger.
let pendingChoice: ((file: File | null) => void) | null = null;

/**
 * One hidden file input per choice, emptied and removed as soon as it
 * reports, so that choosing the same file again counts as a new choice.
 */
export function chooseFile(filter: FileFilter): Promise<ChosenFile | null> {
  pendingChoice?.(null);
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = acceptAttribute(filter);
    input.hidden = true;
    input.setAttribute("data-file-chooser", "");
    const report = (file: File | null) => {
      if (pendingChoice !== report) return;
      pendingChoice = null;
      input.value = "";
      input.remove();
      resolve(file ? { name: file.name, type: file.type, size: file.size, content: file } : null);
    };
    pendingChoice = report;
    input.addEventListener("change", () => report(input.files?.[0] ?? null));
    input.addEventListener("cancel", () => report(null));
    document.body.appendChild(input);
    input.click();
  });
}

/** Decodes bytes as text: a BOM selects UTF-8, UTF-16LE or UTF-16BE and is dropped; bad sequences become U+FFFD. */
export function decodeText(bytes: Uint8Array): string {
  // A non-fatal TextDecoder drops a BOM of its own encoding and replaces
  // malformed input with U+FFFD.
  return new TextDecoder(encodingOf(bytes)).decode(bytes);
}

function encodingOf(start: Uint8Array): string {
  if (start[0] === 0xff && start[1] === 0xfe) return "utf-16le";
  if (start[0] === 0xfe && start[1] === 0xff) return "utf-16be";
  return "utf-8";
}

/** "data:" + media type + ";base64," + the bytes in base64. */
export function dataUrl(mediaType: string, bytes: Uint8Array): string {
  // btoa takes a "binary string"; build it in slices to stay clear of the
  // argument limit of String.fromCharCode on large images.
  const SLICE = 0x8000;
  const chunks: string[] = [];
  for (let start = 0; start < bytes.length; start += SLICE) {
    chunks.push(String.fromCharCode(...bytes.subarray(start, start + SLICE)));
  }
  return `data:${mediaType};base64,${btoa(chunks.join(""))}`;
}

// FileReader rather than Blob.arrayBuffer, which older web views lack.
export function readBytes(blob: Blob): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error ?? new Error("The file could not be read."));
    reader.readAsArrayBuffer(blob);
  });
}

async function readAsText(file: ChosenFile): Promise<string> {
  return decodeText(await readBytes(file.content));
}

async function readAsDataUrl(file: ChosenFile): Promise<string> {
  return dataUrl(file.type, await readBytes(file.content));
}

/** The media type a download is offered under, by the file name's extension. */
function mediaTypeOf(fileName: string): string {
  return fileName.toLowerCase().endsWith(".json") ? "application/json" : "text/plain";
}

/** Offers `text` as a download named `fileName`; there is no dialog to cancel, so it resolves true. */
export async function downloadTextFile(text: string, fileName: string): Promise<boolean> {
  download(text, mediaTypeOf(fileName), fileName);
  return true;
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
  storageHealth: hostStorageHealth(),
  chooseFile,
  readAsText,
  readAsDataUrl,
  // The host's bridge is looked for at each save: the host injects it before
  // any page script runs, and without it the text becomes a download.
  saveTextFile(text, suggestedName) {
    const bridge = hostBridge();
    return bridge ? saveWithHost(bridge, text, suggestedName) : downloadTextFile(text, suggestedName);
  },
};
