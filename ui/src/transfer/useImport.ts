import { useCallback, useEffect, useLayoutEffect, useRef } from "react";
import type { DialogSlot } from "../dialogs/useDialogSlot";
import type { PlatformServices } from "../platform/services";
import { JSON_FILES } from "../platform/services";
import type { WorkspaceState } from "../store/model";
import { startImport, type ImportRun, type PendingImport } from "./offThreadImport";

export const IMPORT_FALLBACK_MESSAGE = "Couldn't load that file.";

/** The dialogs of an import: its confirmation, and the failure. */
export type ImportDialog = { kind: "importConfirm"; pending: PendingImport } | { kind: "importError"; message: string };

function messageOf(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string" && error) return error;
  return IMPORT_FALLBACK_MESSAGE;
}

type ImportConfirmation = ImportDialog & { kind: "importConfirm" };

// The slot holds the owner's dialogs of every kind; only this flow opens an "importConfirm".
function confirmationOf(dialog: DialogSlot<ImportDialog>["current"]): ImportConfirmation | null {
  return dialog?.kind === "importConfirm" ? (dialog as ImportConfirmation) : null;
}

/**
 * The import flow: choose a JSON file, then read, parse, test and summarise it
 * off the main thread, and show the confirmation or the failure in the owner's
 * dialog slot. Nothing in the store changes until `confirm`, which hands the
 * pending state to `apply` and closes the confirmation.
 */
export function useImport(platform: PlatformServices, dialogs: DialogSlot<ImportDialog>) {
  const { open, close } = dialogs;
  const shown = confirmationOf(dialogs.current);
  // Only the most recently started import may report, so a slow older one
  // cannot replace a newer choice.
  const latest = useRef(0);
  const running = useRef<ImportRun | null>(null);
  const confirmation = useRef(shown);
  useLayoutEffect(() => {
    confirmation.current = shown;
  });

  const start = useCallback(async () => {
    const run = ++latest.current;
    running.current?.cancel();
    // Started before the chooser opens, so the worker is up once a file is chosen.
    const importRun = startImport(platform);
    running.current = importRun;
    try {
      const file = await platform.chooseFile(JSON_FILES);
      if (!file || run !== latest.current) {
        importRun.cancel();
        return;
      }
      const checked = await importRun.check(file);
      if (run !== latest.current) {
        if ("summary" in checked) checked.close();
        return;
      }
      if ("summary" in checked) open({ kind: "importConfirm", pending: checked });
      else open({ kind: "importError", message: checked.message });
    } catch (failure) {
      importRun.cancel();
      if (run !== latest.current) return;
      open({ kind: "importError", message: messageOf(failure) });
    } finally {
      if (running.current === importRun) running.current = null;
    }
  }, [platform, open]);

  // Once the confirmation is drawn, the state starts over from the worker, so
  // that it is usually at hand by the time the person confirms. Whatever ends
  // the confirmation (a choice, a close, another dialog) lets the worker go.
  const pending = shown?.pending ?? null;
  useEffect(() => {
    if (!pending) return;
    const frame = requestAnimationFrame(() => void pending.state());
    return () => {
      cancelAnimationFrame(frame);
      pending.close();
    };
  }, [pending]);

  useEffect(() => () => running.current?.cancel(), []);

  /** Applies the pending state; the confirmation stays until the state is at hand. */
  const confirm = useCallback(
    (apply: (state: WorkspaceState) => void) => {
      const confirmed = confirmation.current;
      if (!confirmed) return;
      const state = confirmed.pending.state();
      if (!(state instanceof Promise)) {
        apply(state);
        close(confirmed);
        return;
      }
      state.then(
        (loaded) => {
          if (confirmation.current !== confirmed) return;
          apply(loaded);
          close(confirmed);
        },
        (failure: unknown) => {
          if (confirmation.current !== confirmed) return;
          open({ kind: "importError", message: messageOf(failure) });
        },
      );
    },
    [open, close],
  );

  return { start, confirm };
}
