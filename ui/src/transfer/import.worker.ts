// The import run in a worker, so that reading, decoding, parsing and testing a
// large file never hold up the page: it reads the chosen file, runs
// `importFile` on its bytes and answers with the summary or the failure.
// Asked for the state afterwards, it sends it over in parts (see stateParts)
// and is done.
import { readBytes } from "../platform/browser";
import type { WorkspaceState } from "../store/model";
import { importFailure, importFile } from "./importFile";
import type { FromImportWorker, ToImportWorker } from "./offThreadImport";
import { StateSplitter } from "./stateParts";

// How long posting one part may take here; taking it in on the page took
// about one and a half times as long (30 MB: 370 ms here, 590 ms there in
// some 40 parts), so each part stays far below a long task.
const PART_MS = 12;
const FIRST_PART_ENTRIES = 1_000;

let imported: WorkspaceState | null = null;

const answer = (message: FromImportWorker) => self.postMessage(message);

async function check(file: Blob): Promise<void> {
  let bytes: Uint8Array;
  try {
    bytes = await readBytes(file);
  } catch {
    return answer({ type: "answer", answer: importFailure("unreadable") });
  }
  const result = importFile(bytes);
  if (!result.ok) return answer({ type: "answer", answer: result });
  imported = result.state;
  answer({ type: "answer", answer: { ok: true, summary: result.summary } });
}

// The part size follows the time each post takes, since an entry may be a
// short message or a user with a photo of megabytes.
function sendState(state: WorkspaceState): void {
  const splitter = new StateSplitter(state);
  let entries = FIRST_PART_ENTRIES;
  while (!splitter.done) {
    const start = performance.now();
    answer({ type: "part", part: splitter.next(entries) });
    const spent = Math.max(performance.now() - start, 0.5);
    entries = Math.max(1, Math.round(entries * Math.min(4, PART_MS / spent)));
  }
  answer({ type: "end" });
}

self.onmessage = (event: MessageEvent<ToImportWorker>) => {
  const message = event.data;
  switch (message.type) {
    case "check":
      void check(message.file);
      break;
    case "send":
      if (imported) {
        const state = imported;
        imported = null;
        sendState(state);
      }
      break;
  }
};
