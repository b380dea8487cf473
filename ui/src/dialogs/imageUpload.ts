// Taking an image for a user photo or the workspace logo: the same checks and
// limit for both, with the messages each dialog words its own way.
import { useCallback, useRef } from "react";
import { usePlatform } from "../platform/PlatformProvider";
import { IMAGE_FILES, type ChosenFile } from "../platform/services";

/** 2 MB; a file of exactly this many bytes is still taken. */
export const IMAGE_SIZE_LIMIT = 2_097_152;

export interface ImageMessages {
  notAnImage: string;
  tooLarge: string;
  unreadable: string;
}

const TOO_LARGE = "That image is over 2 MB. Pick a smaller one.";

export const PHOTO_MESSAGES: ImageMessages = {
  notAnImage: "Please choose an image file.",
  tooLarge: TOO_LARGE,
  unreadable: "Couldn't read that file.",
};

export const LOGO_MESSAGES: ImageMessages = {
  notAnImage: "Please choose an image file (PNG, JPG, SVG, \u2026).",
  tooLarge: TOO_LARGE,
  unreadable: "Couldn't read that file. Try another.",
};

export type ImageOutcome = { kind: "none" } | { kind: "error"; message: string } | { kind: "image"; dataUrl: string };

/** Checks a chosen file and reads it as a data URL. Never rejects. */
export async function takeImage(
  file: ChosenFile | null,
  readAsDataUrl: (file: ChosenFile) => Promise<string>,
  messages: ImageMessages,
): Promise<ImageOutcome> {
  if (!file) return { kind: "none" };
  if (!file.type.startsWith("image/")) return { kind: "error", message: messages.notAnImage };
  if (file.size > IMAGE_SIZE_LIMIT) return { kind: "error", message: messages.tooLarge };
  try {
    return { kind: "image", dataUrl: await readAsDataUrl(file) };
  } catch {
    return { kind: "error", message: messages.unreadable };
  }
}

/**
 * Returns the handler of an upload button: opens the image chooser and feeds
 * the outcome to `setImage` / `setError`. The image held stays on every
 * failure, and only the latest choice counts when reads overlap.
 */
export function useImageUpload(
  messages: ImageMessages,
  setImage: (dataUrl: string) => void,
  setError: (message: string) => void,
): () => Promise<void> {
  const { chooseFile, readAsDataUrl } = usePlatform();
  const latest = useRef(0);
  return useCallback(async () => {
    const ticket = ++latest.current;
    let outcome: ImageOutcome;
    try {
      const file = await chooseFile(IMAGE_FILES);
      if (ticket !== latest.current) return;
      setError("");
      outcome = await takeImage(file, readAsDataUrl, messages);
    } catch {
      // The chooser itself failed: as far as the user can tell, the file could not be read.
      outcome = { kind: "error", message: messages.unreadable };
    }
    if (ticket !== latest.current) return;
    if (outcome.kind === "error") setError(outcome.message);
    else if (outcome.kind === "image") setImage(outcome.dataUrl);
  }, [chooseFile, readAsDataUrl, messages, setImage, setError]);
}
