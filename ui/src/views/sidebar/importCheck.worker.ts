// Runs in a worker: takes a chosen import file piece by piece as the page
// reads it (or reads it itself where the page cannot stream it), decoding and
// parsing each piece as it comes, tests the text exactly as the import does,
// and answers with its summary or the failure to show, so decoding, parsing
// and the writers' depth test of a large file never hold up the page. Asked
// for the state afterwards, it sends it over in parts (see stateParts) and is
// done.
import { decodeText, PieceDecoder, readBytes } from "../../platform/browser";
import { StreamingJsonParser, type ParsedJson } from "../../store/streamingJson";
import type { WorkspaceState } from "../../store/model";
import { importedState, NOT_JSON, READ_FAILED, summarizeState } from "../../store/transfer";
import type { ImportCheckAnswer, ToImportCheck } from "./importCheck";
import { StateSplitter } from "./stateParts";

// How long posting one part may take here; taking it in on the page took
// about one and a half times as long (30 MB: 370 ms here, 590 ms there in
// some 40 parts), so each part stays far below a long task.
const PART_MS = 12;
const FIRST_PART_ENTRIES = 1_000;

let checked: WorkspaceState | null = null;

// The file's text as the page passes its pieces over: decoded and parsed as they come.
let pieces: { decoder: PieceDecoder; parser: StreamingJsonParser } | null = null;
const newPieces = () => ({ decoder: new PieceDecoder(), parser: new StreamingJsonParser() });

function check(parser: StreamingJsonParser): ImportCheckAnswer {
  let parsed: ParsedJson;
  try {
    parsed = parser.finish();
  } catch {
    return { ok: false, message: NOT_JSON };
  }
  try {
    checked = importedState(parsed.value, parsed.depth);
    return { ok: true, summary: summarizeState(checked) };
  } catch (failure) {
    return { ok: false, message: failure instanceof Error ? failure.message : "" };
  }
}

// For a file the page cannot read as a stream: read here, whole.
async function readAndCheck(file: Blob): Promise<ImportCheckAnswer> {
  const parser = new StreamingJsonParser();
  try {
    parser.push(decodeText(await readBytes(file)));
  } catch {
    return { ok: false, message: READ_FAILED };
  }
  return check(parser);
}

// The part size follows the time each post takes, since an entry may be a
// short message or a user with a photo of megabytes.
function sendState(state: WorkspaceState): void {
  const splitter = new StateSplitter(state);
  let entries = FIRST_PART_ENTRIES;
  while (!splitter.done) {
    const start = performance.now();
    self.postMessage({ type: "part", part: splitter.next(entries) });
    const spent = Math.max(performance.now() - start, 0.5);
    entries = Math.max(1, Math.round(entries * Math.min(4, PART_MS / spent)));
  }
  self.postMessage({ type: "end" });
}

self.onmessage = async (event: MessageEvent<ToImportCheck>) => {
  const message = event.data;
  switch (message.type) {
    case "piece": {
      pieces ??= newPieces();
      pieces.parser.push(pieces.decoder.push(message.bytes));
      break;
    }
    case "read": {
      const { decoder, parser } = pieces ?? newPieces();
      pieces = null;
      parser.push(decoder.finish());
      self.postMessage({ type: "answer", answer: check(parser) });
      break;
    }
    case "check":
      self.postMessage({ type: "answer", answer: await readAndCheck(message.file) });
      break;
    case "send":
      if (checked) {
        const state = checked;
        checked = null;
        sendState(state);
      }
      break;
  }
};
