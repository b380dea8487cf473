// The services the interface needs from whatever runs it: a key-value store,
// a one-file chooser, file reading and saving a text file (the desktop host's
// save dialog, or a download in a browser). Views and the store reach them
// through `usePlatform()`, so tests can swap each one.

/**
 * How an engine counts a stored value against its quota: "utf16", two bytes
 * per UTF-16 code unit whatever the text (Chromium, Firefox); "latin1", one
 * byte per character for a string held in 8 bits (only possible when every
 * character is Latin-1) and two for any other (WebKit).
 */
export type StorageCounting = "utf16" | "latin1";

/** Text values under text keys. Both operations may throw; a failed set keeps the old value. */
export interface KeyValueStore {
  get(key: string): string | null;
  set(key: string, value: string): void;
  /** How the quota counts a value; "utf16" when not given. */
  counting?: StorageCounting;
}

/** What the chooser offers: media types (a trailing "/*" matches a family) and name extensions. */
export interface FileFilter {
  mediaTypes: readonly string[];
  extensions: readonly string[];
}

export interface ChosenFile {
  name: string;
  /** Media type; empty when the platform does not know it. */
  type: string;
  size: number;
  content: Blob;
}

/**
 * Why the workspace can't reach the disk or the page, as the desktop host
 * sees it below the page. "restart": the folder is writable again, but the
 * web view keeps the storage it opened while the folder was read-only
 * read-only until the app starts again.
 */
export type StorageFault = "full" | "read-only" | "unreadable" | "restart";

/** What the desktop host found under the local storage at start, and sees while the app runs. */
export interface StorageReport {
  fault: StorageFault | null;
  /** The disk holds a stored workspace, or may (it can't be read now). */
  stored: boolean;
  /** When the last good copy put back at start had been taken (ms since the epoch); null when none was. */
  restoredFrom: number | null;
  /** The file name a damaged stored workspace was set aside under at start; null when none was. */
  setAside: string | null;
}

/** The host's report and its changes. */
export interface StorageHealth {
  current(): StorageReport;
  subscribe(listener: () => void): () => void;
}

export interface PlatformServices {
  storage: KeyValueStore;
  /** Only in the desktop host, which alone can see the disk. */
  storageHealth?: StorageHealth;
  /** Resolves with the chosen file, or null on cancel. The chooser is reset after each report. */
  chooseFile(filter: FileFilter): Promise<ChosenFile | null>;
  /** The whole content as text: UTF-8 unless a byte-order mark names UTF-16; the mark is dropped. */
  readAsText(file: ChosenFile): Promise<string>;
  /** "data:<type>;base64,<content>" */
  readAsDataUrl(file: ChosenFile): Promise<string>;
  /**
   * Saves `text` as a file: inside the desktop host where the person picks in
   * its save dialog, elsewhere as a download named `suggestedName`. Resolves
   * true once written or handed over, false when the save dialog was
   * cancelled; rejects with the platform's failure (the host's error text).
   */
  saveTextFile(text: string, suggestedName: string): Promise<boolean>;
}

export const JSON_FILES: FileFilter = { mediaTypes: ["application/json"], extensions: [".json"] };
export const IMAGE_FILES: FileFilter = { mediaTypes: ["image/*"], extensions: [] };
