// Tests an imported file's text off the main thread. The worker is built into
// the app's own script (Vite's inline worker, started from a blob URL), since
// the desktop host serves one style sheet and three script modules and no
// other chunk. Where no worker can start (tests, a refusing web view), the
// same steps run here instead.
import type { WorkspaceState } from "../../store/model";
import { parseImport, readImportedState, summarizeState, type ImportSummary } from "../../store/transfer";
import ImportCheckWorker from "./importCheck.worker?worker&inline";

export type ImportCheckAnswer = { ok: true; summary: ImportSummary } | { ok: false; message: string };

export interface CheckedImport {
  summary: ImportSummary;
  /** The repaired state; the text is parsed again on the main thread only when asked. */
  state(): WorkspaceState;
}

function checkHere(text: string): CheckedImport {
  const state = parseImport(text);
  return { summary: summarizeState(state), state: () => state };
}

function checkInWorker(text: string): Promise<ImportCheckAnswer> {
  return new Promise((resolve, reject) => {
    const worker = new ImportCheckWorker();
    worker.onmessage = (event: MessageEvent<ImportCheckAnswer>) => {
      worker.terminate();
      resolve(event.data);
    };
    // A worker that cannot load or dies (e.g. out of memory) says nothing useful.
    worker.onerror = (event) => {
      event.preventDefault();
      worker.terminate();
      reject(new Error("import check worker failed"));
    };
    worker.postMessage(text);
  });
}

/**
 * The summary of an imported file's text and a way to its state, or an Error
 * whose message is the text to show: the same outcomes as `parseImport`.
 */
export async function checkImport(text: string): Promise<CheckedImport> {
  let answer: ImportCheckAnswer;
  try {
    if (typeof Worker === "undefined") return checkHere(text);
    answer = await checkInWorker(text);
  } catch {
    return checkHere(text);
  }
  if (!answer.ok) throw new Error(answer.message);
  let state: WorkspaceState | null = null;
  return { summary: answer.summary, state: () => (state ??= readImportedState(text)) };
}
