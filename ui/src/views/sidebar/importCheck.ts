// Tests a chosen import file off the main thread. The worker is built into the
// app's own script (Vite's inline worker, started from a blob URL), since the
// desktop host serves one style sheet and three script modules and no other
// chunk. The file's bytes are moved to the worker and back rather than
// copied: copying 30 MB of text or bytes alone held the page for hundreds of
// milliseconds. Where no worker can start (unit tests, a refusing web view),
// the same steps run on the main thread instead.
import { decodeText, readBytes } from "../../platform/browser";
import type { ChosenFile, PlatformServices } from "../../platform/services";
import type { WorkspaceState } from "../../store/model";
import {
  parseImport,
  READ_FAILED,
  readFileText,
  readImportedState,
  summarizeState,
  type ImportSummary,
} from "../../store/transfer";
import ImportCheckWorker from "./importCheck.worker?worker&inline";

export type ImportCheckAnswer = { ok: true; summary: ImportSummary } | { ok: false; message: string };

/** The worker's reply: its answer and the bytes it was lent. */
export interface ImportCheckReply {
  answer: ImportCheckAnswer;
  bytes: Uint8Array;
}

export interface CheckedImport {
  summary: ImportSummary;
  /** The repaired state; after a check in the worker the text is decoded and parsed here only when asked. */
  state(): WorkspaceState;
}

function checkHere(text: string): CheckedImport {
  const state = parseImport(text);
  return { summary: summarizeState(state), state: () => state };
}

function checkInWorker(bytes: Uint8Array): Promise<ImportCheckReply> {
  return new Promise((resolve, reject) => {
    const worker = new ImportCheckWorker();
    worker.onmessage = (event: MessageEvent<ImportCheckReply>) => {
      worker.terminate();
      resolve(event.data);
    };
    // A worker that cannot load or dies (e.g. out of memory) says nothing useful.
    worker.onerror = (event) => {
      event.preventDefault();
      worker.terminate();
      reject(new Error("import check worker failed"));
    };
    worker.postMessage(bytes, [bytes.buffer]);
  });
}

/**
 * The summary of a chosen import file and a way to its state, or an Error
 * whose message is the text to show: the same outcomes as reading the file
 * and `parseImport`.
 */
export async function checkImport(file: ChosenFile, platform: PlatformServices): Promise<CheckedImport> {
  if (typeof Worker === "undefined") return checkHere(await readFileText(file, platform));
  let bytes: Uint8Array;
  try {
    bytes = await readBytes(file.content);
  } catch {
    throw new Error(READ_FAILED);
  }
  let reply: ImportCheckReply;
  try {
    reply = await checkInWorker(bytes);
  } catch {
    // The bytes went with a worker that failed; read them again.
    return checkHere(await readFileText(file, platform));
  }
  const { answer } = reply;
  if (!answer.ok) throw new Error(answer.message);
  let state: WorkspaceState | null = null;
  return { summary: answer.summary, state: () => (state ??= readImportedState(decodeText(reply.bytes))) };
}
