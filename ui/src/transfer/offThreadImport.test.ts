import { describe, expect, it, vi } from "vitest";
import { browserServices } from "../platform/browser";
import type { ChosenFile, PlatformServices } from "../platform/services";
import { importFile, type ImportSummary } from "./importFile";
import { ImportEnded, startImport, type FromImportWorker, type PendingImport, type ToImportWorker } from "./offThreadImport";
import { StateSplitter } from "./stateParts";
import { ONE_OF_EACH } from "../../test/transferFixtures";

const STATE = ONE_OF_EACH;
const SUMMARY: ImportSummary = { workspaceName: "Solo Studio", users: 1, channels: 1, groupDms: 0, messages: 1 };

function fileOf(text: string): ChosenFile {
  const content = new Blob([text], { type: "application/json" });
  return { name: "w.json", type: "application/json", size: content.size, content };
}

function platform(): PlatformServices {
  return { ...browserServices, readAsText: vi.fn(browserServices.readAsText) };
}

/** What a stand-in worker does with each message the page posts: answer, send parts, or die. */
type Script = (message: ToImportWorker, worker: FakeWorker) => void;

class FakeWorker {
  onmessage: ((event: MessageEvent<FromImportWorker>) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  terminated = false;
  constructor(private readonly script: Script) {}
  postMessage(message: ToImportWorker): void {
    // A worker answers later, never within the post.
    setTimeout(() => this.script(message, this));
  }
  terminate(): void {
    this.terminated = true;
  }
  send(message: FromImportWorker): void {
    if (!this.terminated) this.onmessage?.({ data: message } as MessageEvent<FromImportWorker>);
  }
  die(): void {
    this.onerror?.({ preventDefault: () => {} } as ErrorEvent);
  }
}

/** The worker's own steps, as import.worker runs them, on a file whose text is given. */
const honest =
  (text: string): Script =>
  (message, worker) => {
    const result = importFile(text);
    if (message.type === "check") {
      worker.send({ type: "answer", answer: result.ok ? { ok: true, summary: result.summary } : result });
      return;
    }
    if (!result.ok) return;
    const splitter = new StateSplitter(result.state);
    while (!splitter.done) worker.send({ type: "part", part: splitter.next(1) });
    worker.send({ type: "end" });
  };

function starting(script: Script) {
  const started: FakeWorker[] = [];
  const start = () => {
    const worker = new FakeWorker(script);
    started.push(worker);
    return worker as unknown as Worker;
  };
  return { start, started };
}

async function pendingOf(run: Promise<unknown>): Promise<PendingImport> {
  const checked = await run;
  if (!checked || typeof checked !== "object" || !("summary" in checked)) throw new Error("expected a pending import");
  return checked as PendingImport;
}

describe("startImport", () => {
  const text = JSON.stringify(STATE);

  it("brings the summary and then the state over from the worker, which it then lets go", async () => {
    const services = platform();
    const { start, started } = starting(honest(text));
    const pending = await pendingOf(startImport(services, start).check(fileOf(text)));
    expect(pending.summary).toEqual(SUMMARY);
    await expect(pending.state()).resolves.toEqual(STATE);
    expect(started[0].terminated).toBe(true);
    expect(services.readAsText).not.toHaveBeenCalled();
  });

  it("gives the worker's failure as it is and lets the worker go", async () => {
    const { start, started } = starting(honest("[1, 2]"));
    await expect(startImport(platform(), start).check(fileOf("[1, 2]"))).resolves.toEqual({
      ok: false,
      kind: "notConfiguration",
      message: "This doesn't look like a Murmurel configuration.",
    });
    expect(started[0].terminated).toBe(true);
  });

  it.each<[string, () => Worker | null]>([
    ["no worker can start", () => null],
    [
      "starting one throws",
      () => {
        throw new Error("refused");
      },
    ],
    ["the worker dies before it answers", starting((_message, worker) => worker.die()).start],
  ])("imports on the page when %s", async (_case, start) => {
    const services = platform();
    const pending = await pendingOf(startImport(services, start).check(fileOf(text)));
    expect(pending.summary).toEqual(SUMMARY);
    expect(await pending.state()).toEqual(STATE);
    expect(services.readAsText).toHaveBeenCalledTimes(1);
  });

  it("reads the file again on the page when the worker dies while sending the state", async () => {
    const services = platform();
    const { start, started } = starting((message, worker) => {
      if (message.type === "send") worker.die();
      else honest(text)(message, worker);
    });
    const pending = await pendingOf(startImport(services, start).check(fileOf(text)));
    expect(pending.summary).toEqual(SUMMARY);
    await expect(pending.state()).resolves.toEqual(STATE);
    expect(started[0].terminated).toBe(true);
    expect(services.readAsText).toHaveBeenCalledTimes(1);
  });

  it("tells a page read that fails as the read failure", async () => {
    const services = { ...platform(), readAsText: () => Promise.reject(new Error("NotReadableError")) };
    await expect(startImport(services, () => null).check(fileOf(text))).resolves.toEqual({
      ok: false,
      kind: "unreadable",
      message: "Couldn't read that file.",
    });
  });

  it("ends a check that is cancelled while the worker works, and stops the worker", async () => {
    const { start, started } = starting(() => {});
    const run = startImport(platform(), start);
    const checked = run.check(fileOf(text));
    run.cancel();
    await expect(checked).rejects.toBeInstanceOf(ImportEnded);
    expect(started[0].terminated).toBe(true);
  });
});
