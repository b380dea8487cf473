import { useCallback, useEffect, useRef, useState } from "react";
import type { PlatformServices } from "../../platform/services";
import { JSON_FILES } from "../../platform/services";
import type { WorkspaceState } from "../../store/model";
import { startImportCheck, type CheckedImport, type ImportCheck } from "./importCheck";

export const IMPORT_FALLBACK_MESSAGE = "Couldn't load that file.";

function messageOf(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string" && error) return error;
  return IMPORT_FALLBACK_MESSAGE;
}

/**
 * The import flow: choose a JSON file, then read, parse, test and summarise it
 * off the main thread. Nothing in the store changes until `confirm`, which
 * hands the pending state to `apply` and closes the confirmation.
 */
export function useImport(platform: PlatformServices) {
  const [pending, setPending] = useState<CheckedImport | null>(null);
  const [error, setError] = useState("");
  // Only the most recently started import may report, so a slow older one
  // cannot replace a newer choice.
  const latest = useRef(0);
  const running = useRef<ImportCheck | null>(null);
  const current = useRef<CheckedImport | null>(null);

  const show = useCallback((next: CheckedImport | null) => {
    if (current.current !== next) current.current?.close();
    current.current = next;
    setPending(next);
  }, []);

  const start = useCallback(async () => {
    const run = ++latest.current;
    running.current?.cancel();
    // Started before the chooser opens, so the worker is up once a file is chosen.
    const check = startImportCheck(platform);
    running.current = check;
    try {
      const file = await platform.chooseFile(JSON_FILES);
      if (!file || run !== latest.current) {
        check.cancel();
        return;
      }
      const checked = await check.check(file);
      if (run !== latest.current) {
        checked.close();
        return;
      }
      setError("");
      show(checked);
    } catch (failure) {
      check.cancel();
      if (run !== latest.current) return;
      show(null);
      setError(messageOf(failure));
    } finally {
      if (running.current === check) running.current = null;
    }
  }, [platform, show]);

  // Once the confirmation is drawn, the state starts over from the worker, so
  // that it is usually at hand by the time the person confirms.
  useEffect(() => {
    if (!pending) return;
    const frame = requestAnimationFrame(() => void pending.state());
    return () => cancelAnimationFrame(frame);
  }, [pending]);

  useEffect(
    () => () => {
      running.current?.cancel();
      current.current?.close();
    },
    [],
  );

  /** Applies the pending state; the confirmation stays until the state is at hand. */
  const confirm = useCallback(
    (apply: (state: WorkspaceState) => void) => {
      const confirmed = current.current;
      if (!confirmed) return;
      const state = confirmed.state();
      if (!(state instanceof Promise)) {
        apply(state);
        show(null);
        return;
      }
      state.then(
        (loaded) => {
          if (current.current !== confirmed) return;
          apply(loaded);
          show(null);
        },
        (failure: unknown) => {
          if (current.current !== confirmed) return;
          show(null);
          setError(messageOf(failure));
        },
      );
    },
    [show],
  );

  const discard = useCallback(() => show(null), [show]);
  const clearError = useCallback(() => setError(""), []);

  return { pending, error, start, confirm, discard, clearError };
}
