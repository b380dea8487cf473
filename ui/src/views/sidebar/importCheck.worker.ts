// Runs in a worker: decodes an imported file's bytes and tests the text
// exactly as the import does, answering with its summary or the failure to
// show, so decoding, parsing and the writers' depth test of a large file never
// hold up the page. The bytes go back with the answer, moved, not copied.
import { decodeText } from "../../platform/browser";
import { parseImport, summarizeState } from "../../store/transfer";
import type { ImportCheckAnswer, ImportCheckReply } from "./importCheck";

self.onmessage = (event: MessageEvent<Uint8Array>) => {
  const bytes = event.data;
  let answer: ImportCheckAnswer;
  try {
    answer = { ok: true, summary: summarizeState(parseImport(decodeText(bytes))) };
  } catch (failure) {
    answer = { ok: false, message: failure instanceof Error ? failure.message : "" };
  }
  const reply: ImportCheckReply = { answer, bytes };
  self.postMessage(reply, { transfer: [bytes.buffer] });
};
