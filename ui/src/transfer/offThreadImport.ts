// Runs `importFile` on a chosen file, in a worker where one can start, so the
// page stays responsive on a large file. The worker is built into the app's
// own script (Vite's inline worker, started from a blob URL), since the
// desktop host serves one style sheet and three script modules and no other
// chunk. It is started when the chooser opens, so that it is ready by the
// time a file is chosen. Two routes, then: the worker reads the file and
// imports it; or, where no worker can start (unit tests, a refusing web view)
// or one fails at any point, the page reads the file and imports it itself.
import type { ChosenFile, PlatformServices } from "../platform/services";
import type { WorkspaceState } from "../store/model";
import { importFailure, importFile, type ImportFailure, type ImportSummary } from "./importFile";
import ImportWorker from "./import.worker?worker&inline";
import { StateAssembler, type StatePart } from "./stateParts";

/** What the page asks of the worker: import a file, then send its state. */
export type ToImportWorker = { type: "check"; file: Blob } | { type: "send" };

/** What the worker answers: the import's outcome without the state, then the state in parts. */
export type FromImportWorker =
  | { type: "answer"; answer: { ok: true; summary: ImportSummary } | ImportFailure }
  | { type: "part"; part: StatePart }
  | { type: "end" };

/** A file that passed the import, waiting for its confirmation. */
export interface PendingImport {
  summary: ImportSummary;
  /** The repaired state: at once when it is at hand, else once it has come over from the worker. */
  state(): WorkspaceState | Promise<WorkspaceState>;
  /** Lets go of the worker that holds the state, if any; the state is not wanted any more. */
  close(): void;
}

/** An import begun before the file is known. */
export interface ImportRun {
  /** The pending import of `file`, or the failure to show. */
  check(file: ChosenFile): Promise<PendingImport | ImportFailure>;
  /** Ends the run unused (the chooser was cancelled or a newer import began). */
  cancel(): void;
}

/** Thrown to whoever still waits on a run that was ended. */
export class ImportEnded extends Error {
  constructor() {
    super("The import was ended.");
  }
}

/** The page's route: read the file here and import it. */
async function importOnPage(file: ChosenFile, platform: PlatformServices): Promise<PendingImport | ImportFailure> {
  let text: string;
  try {
    text = await platform.readAsText(file);
  } catch {
    return importFailure("unreadable");
  }
  const result = importFile(text);
  if (!result.ok) return result;
  return { summary: result.summary, state: () => result.state, close: () => {} };
}

/** The worker's outcome of a request: its answer, or that it failed (could not load, or died). */
type Outcome<T> = { failed: false; value: T } | { failed: true };

type Answer = (FromImportWorker & { type: "answer" })["answer"];

interface Waiting<T> {
  resolve(outcome: Outcome<T>): void;
  reject(reason: ImportEnded): void;
}

/** A worker started now, answering one import and then sending its state. */
class WorkerImport {
  private readonly worker: Worker;
  private ended = false;
  private failed = false;
  private answered: Waiting<Answer> | null = null;
  private parts: StateAssembler | null = null;
  private finished: Waiting<WorkspaceState> | null = null;

  constructor(worker: Worker) {
    this.worker = worker;
    this.worker.onmessage = (event: MessageEvent<FromImportWorker>) => this.receive(event.data);
    // A worker that cannot load or dies (e.g. out of memory) says nothing useful.
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.failed = true;
      this.stop();
    };
  }

  answer(file: Blob): Promise<Outcome<Answer>> {
    return this.request((waiting) => {
      this.answered = waiting;
      this.post({ type: "check", file });
    });
  }

  state(): Promise<Outcome<WorkspaceState>> {
    return this.request((waiting) => {
      this.parts = new StateAssembler();
      this.finished = waiting;
      this.post({ type: "send" });
    });
  }

  /**
   * Stops the worker. Whoever still waits on it learns that it failed, when
   * it did (so the page takes over), or else that the import was ended.
   */
  stop(): void {
    if (this.ended) return;
    this.ended = true;
    this.worker.terminate();
    const waiting = [this.answered, this.finished];
    this.answered = this.finished = null;
    for (const request of waiting) {
      if (this.failed) request?.resolve({ failed: true });
      else request?.reject(new ImportEnded());
    }
  }

  private request<T>(send: (waiting: Waiting<T>) => void): Promise<Outcome<T>> {
    return new Promise((resolve, reject) => {
      if (this.failed) resolve({ failed: true });
      else if (this.ended) reject(new ImportEnded());
      else send({ resolve, reject });
    });
  }

  private post(message: ToImportWorker): void {
    this.worker.postMessage(message);
  }

  private receive(message: FromImportWorker): void {
    switch (message.type) {
      case "answer":
        this.answered?.resolve({ failed: false, value: message.answer });
        this.answered = null;
        break;
      case "part":
        this.parts?.add(message.part);
        break;
      case "end":
        if (this.parts) this.finished?.resolve({ failed: false, value: this.parts.state() });
        this.parts = null;
        this.finished = null;
        this.stop();
        break;
    }
  }
}

/** The import's worker, or null where none can start. */
export type WorkerStarter = () => Worker | null;

const startImportWorker: WorkerStarter = () => (typeof Worker === "undefined" ? null : new ImportWorker());

function startWorker(start: WorkerStarter): WorkerImport | null {
  try {
    const worker = start();
    return worker ? new WorkerImport(worker) : null;
  } catch {
    return null;
  }
}

/** Starts an import now; the file comes later, from the chooser. */
export function startImport(platform: PlatformServices, start: WorkerStarter = startImportWorker): ImportRun {
  const worker = startWorker(start);
  return {
    async check(file) {
      if (!worker) return importOnPage(file, platform);
      const outcome = await worker.answer(file.content);
      if (outcome.failed) return importOnPage(file, platform);
      const answer = outcome.value;
      if (!answer.ok) {
        worker.stop();
        return answer;
      }
      let state: Promise<WorkspaceState> | null = null;
      // A worker that fails on the way leaves the page to import the file again.
      const bringState = async () => {
        const brought = await worker.state();
        if (!brought.failed) return brought.value;
        const again = await importOnPage(file, platform);
        if ("ok" in again) throw new Error(again.message);
        return again.state();
      };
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
        close: () => worker.stop(),
      };
    },
    cancel() {
      worker?.stop();
    },
  };
}
