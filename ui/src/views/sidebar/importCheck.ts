// Tests a chosen import file off the main thread. The worker is built into the
// app's own script (Vite's inline worker, started from a blob URL), since the
// desktop host serves one style sheet and three script modules and no other
// chunk. It is started when the chooser opens, so that it is ready by the time
// a file is chosen. The page streams the file to it piece by piece (a
// FileReader on the page held it for tasks of 50 to 70 ms on a 30 MB file; a
// stream's pieces cost a few ms each). Where no worker can start (unit tests,
// a refusing web view), or one fails, the same steps run on the main thread
// instead.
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
import { StateAssembler, type StatePart } from "./stateParts";

export type ImportCheckAnswer = { ok: true; summary: ImportSummary } | { ok: false; message: string };

/**
 * What the page asks of the worker: test a file, given as the pieces the page
 * read and then "read", or as the file for the worker to read; then send its state.
 */
export type ToImportCheck =
  | { type: "piece"; bytes: Uint8Array }
  | { type: "read" }
  | { type: "check"; file: Blob }
  | { type: "send" };

/** What the worker answers: the test's outcome, then the state in parts. */
export type FromImportCheck =
  | { type: "answer"; answer: ImportCheckAnswer }
  | { type: "part"; part: StatePart }
  | { type: "end" };

export interface CheckedImport {
  summary: ImportSummary;
  /** The repaired state: at once when it is at hand, else once it has come over from the worker. */
  state(): WorkspaceState | Promise<WorkspaceState>;
  /** Lets go of the worker that holds the state, if any; the state is not wanted any more. */
  close(): void;
}

/** An import check begun before the file is known. */
export interface ImportCheck {
  /** The summary of `file` and a way to its state, or an Error whose message is the text to show. */
  check(file: ChosenFile): Promise<CheckedImport>;
  /** Ends the check unused (the chooser was cancelled or a newer import began). */
  cancel(): void;
}

const WORKER_FAILED = "import check worker failed";
const CHECK_ENDED = "import check ended";

/** A worker that could not load or died: the page does the work instead. */
const workerFailed = (failure: unknown) => failure instanceof Error && failure.message === WORKER_FAILED;

function checkHere(text: string): CheckedImport {
  const state = parseImport(text);
  return { summary: summarizeState(state), state: () => state, close: () => {} };
}

async function checkOnPage(file: ChosenFile, platform: PlatformServices): Promise<CheckedImport> {
  return checkHere(await readFileText(file, platform));
}

/** A worker started now, answering one check and then sending its state. */
class CheckWorker {
  private readonly worker: Worker;
  private failed = false;
  private ended = false;
  private answered: ((answer: ImportCheckAnswer) => void) | null = null;
  private parts: StateAssembler | null = null;
  private finished: ((state: WorkspaceState) => void) | null = null;
  private readonly failures: ((error: Error) => void)[] = [];

  constructor() {
    this.worker = new ImportCheckWorker();
    this.worker.onmessage = (event: MessageEvent<FromImportCheck>) => this.receive(event.data);
    // A worker that cannot load or dies (e.g. out of memory) says nothing useful.
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.fail();
    };
  }

  answer(file: Blob): Promise<ImportCheckAnswer> {
    return new Promise((resolve, reject) => {
      const refusal = this.refusal();
      if (refusal) return reject(refusal);
      this.answered = resolve;
      this.failures.push(reject);
      if (typeof file.stream !== "function") {
        this.post({ type: "check", file });
        return;
      }
      this.passPieces(file).catch(() => reject(new Error(READ_FAILED)));
    });
  }

  // Reading happens here, in short tasks, so that the worker decodes each
  // piece while the next one is read rather than after the whole file.
  // Pieces already at hand are each read within the same microtask checkpoint,
  // which held the page for 140 ms at a time; so the loop gives way to other
  // tasks every few milliseconds.
  private async passPieces(file: Blob): Promise<void> {
    const reader = file.stream().getReader();
    let since = performance.now();
    for (;;) {
      const { done, value } = await reader.read();
      if (this.ended) return void reader.cancel();
      if (done) break;
      this.post({ type: "piece", bytes: value }, [value.buffer]);
      if (performance.now() - since > READING_SLICE_MS) {
        await nextTask();
        since = performance.now();
      }
    }
    this.post({ type: "read" });
  }

  private post(message: ToImportCheck, transfer: Transferable[] = []): void {
    this.worker.postMessage(message, transfer);
  }

  state(): Promise<WorkspaceState> {
    return new Promise((resolve, reject) => {
      const refusal = this.refusal();
      if (refusal) return reject(refusal);
      this.parts = new StateAssembler();
      this.finished = resolve;
      this.failures.push(reject);
      this.post({ type: "send" });
    });
  }

  /** Stops the worker; whoever still waits on it is told the check ended. */
  terminate(): void {
    this.stop(new Error(CHECK_ENDED));
  }

  private refusal(): Error | null {
    if (this.failed) return new Error(WORKER_FAILED);
    return this.ended ? new Error(CHECK_ENDED) : null;
  }

  private receive(message: FromImportCheck): void {
    switch (message.type) {
      case "answer":
        this.answered?.(message.answer);
        break;
      case "part":
        this.parts?.add(message.part);
        break;
      case "end":
        if (this.parts) this.finished?.(this.parts.state());
        this.parts = null;
        this.terminate();
        break;
    }
  }

  private fail(): void {
    this.failed = true;
    this.stop(new Error(WORKER_FAILED));
  }

  private stop(reason: Error): void {
    this.ended = true;
    this.worker.terminate();
    for (const reject of this.failures.splice(0)) reject(reason);
  }
}

const READING_SLICE_MS = 8;

/** Resolves in a task of its own, after whatever else is waiting (a timer would wait at least 4 ms once nested). */
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

function startWorker(): CheckWorker | null {
  if (typeof Worker === "undefined") return null;
  try {
    return new CheckWorker();
  } catch {
    return null;
  }
}

/** Starts a check now; the file comes later, from the chooser. */
export function startImportCheck(platform: PlatformServices): ImportCheck {
  const worker = startWorker();
  return {
    async check(file) {
      if (!worker) return checkOnPage(file, platform);
      let answer: ImportCheckAnswer;
      try {
        answer = await worker.answer(file.content);
      } catch (failure) {
        if (workerFailed(failure)) return checkOnPage(file, platform);
        throw failure;
      }
      if (!answer.ok) {
        worker.terminate();
        throw new Error(answer.message);
      }
      let state: Promise<WorkspaceState> | null = null;
      // A worker that fails on the way leaves the page to read the file again.
      const bringState = () =>
        worker.state().catch(async (failure: unknown) => {
          if (!workerFailed(failure)) throw failure;
          return readImportedState(await readFileText(file, platform));
        });
      return {
        summary: answer.summary,
        state: () => {
          if (!state) {
            state = bringState();
            // Nobody may be waiting yet (the state is fetched ahead of a confirmation).
            state.catch(() => {});
          }
          return state;
        },
        close: () => worker.terminate(),
      };
    },
    cancel() {
      worker?.terminate();
    },
  };
}
