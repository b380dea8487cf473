// Runs in a worker: tests an imported file's text exactly as the import does
// and answers with its summary or the failure to show, so parsing and the
// writers' depth test of a large file never hold up the page.
import { parseImport, summarizeState } from "../../store/transfer";
import type { ImportCheckAnswer } from "./importCheck";

self.onmessage = (event: MessageEvent<string>) => {
  let answer: ImportCheckAnswer;
  try {
    answer = { ok: true, summary: summarizeState(parseImport(event.data)) };
  } catch (failure) {
    answer = { ok: false, message: failure instanceof Error ? failure.message : "" };
  }
  self.postMessage(answer);
};
