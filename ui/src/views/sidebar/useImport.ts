import { useCallback, useRef, useState } from "react";
import type { PlatformServices } from "../../platform/services";
import { JSON_FILES } from "../../platform/services";
import { checkImport, type CheckedImport } from "./importCheck";

export const IMPORT_FALLBACK_MESSAGE = "Couldn't load that file.";

function messageOf(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string" && error) return error;
  return IMPORT_FALLBACK_MESSAGE;
}

/**
 * The import flow up to the confirmation: choose a JSON file, then read,
 * parse, test and summarise it off the main thread. Nothing in the store
 * changes here; the caller applies the pending state once the user confirms.
 */
export function useImport(platform: PlatformServices) {
  const [pending, setPending] = useState<CheckedImport | null>(null);
  const [error, setError] = useState("");
  // Only the most recently started import may report, so a slow older one
  // cannot replace a newer choice.
  const latest = useRef(0);

  const start = useCallback(async () => {
    const run = ++latest.current;
    try {
      const file = await platform.chooseFile(JSON_FILES);
      if (!file || run !== latest.current) return;
      const checked = await checkImport(file, platform);
      if (run !== latest.current) return;
      setError("");
      setPending(checked);
    } catch (failure) {
      if (run !== latest.current) return;
      setPending(null);
      setError(messageOf(failure));
    }
  }, [platform]);

  const discard = useCallback(() => setPending(null), []);
  const clearError = useCallback(() => setError(""), []);

  return { pending, error, start, discard, clearError };
}
