import { afterEach, describe, expect, it, vi } from "vitest";
import { browserServices, chooseFile, dataUrl, decodeText, storageCountingOf } from "./browser";
import { IMAGE_FILES, JSON_FILES } from "./services";

const bytes = (...values: number[]) => new Uint8Array(values);
const utf16 = (text: string, littleEndian: boolean) => {
  const out = new Uint8Array(text.length * 2);
  const view = new DataView(out.buffer);
  for (let i = 0; i < text.length; i++) view.setUint16(i * 2, text.charCodeAt(i), littleEndian);
  return out;
};
const concat = (...parts: Uint8Array[]) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
};

function chooserInput(): HTMLInputElement {
  const input = document.querySelector<HTMLInputElement>("input[data-file-chooser]");
  if (!input) throw new Error("no chooser input");
  return input;
}

function pick(input: HTMLInputElement, file: File | null) {
  Object.defineProperty(input, "files", { value: file ? [file] : [], configurable: true });
  input.dispatchEvent(new Event("change"));
}

describe("decodeText", () => {
  const text = '{"name":"Café ☕ 🚀"}';
  it.each([
    ["UTF-8 without a mark", new TextEncoder().encode(text), text],
    ["UTF-8 with a mark", concat(bytes(0xef, 0xbb, 0xbf), new TextEncoder().encode(text)), text],
    ["UTF-16LE with a mark", concat(bytes(0xff, 0xfe), utf16(text, true)), text],
    ["UTF-16BE with a mark", concat(bytes(0xfe, 0xff), utf16(text, false)), text],
    ["a mark alone", bytes(0xef, 0xbb, 0xbf), ""],
    ["no bytes", bytes(), ""],
    ["malformed UTF-8", bytes(0x61, 0xff, 0x62, 0xc3), "a\uFFFDb\uFFFD"],
    ["UTF-16LE cut in the middle of a unit", concat(bytes(0xff, 0xfe), utf16("ab", true), bytes(0x63)), "ab\uFFFD"],
    ["UTF-16 without a mark, read as UTF-8", utf16("a", true), "a\u0000"],
  ])("%s", (_label, input, expected) => {
    expect(decodeText(input)).toBe(expected);
  });
});

describe("dataUrl", () => {
  it.each([
    ["image/png", bytes(0x4d, 0x61, 0x6e), "data:image/png;base64,TWFu"],
    ["", bytes(0xff, 0x00), "data:;base64,/wA="],
    ["image/svg+xml", bytes(), "data:image/svg+xml;base64,"],
  ])("encodes %j content", (type, content, expected) => {
    expect(dataUrl(type, content)).toBe(expected);
  });

  it("encodes content larger than one slice like any other base64 encoder", () => {
    const big = new Uint8Array(100_003).map((_, i) => (i * 7919) % 256);
    expect(dataUrl("image/jpeg", big)).toBe(`data:image/jpeg;base64,${Buffer.from(big).toString("base64")}`);
  });
});

describe("file reading", () => {
  const chosen = (parts: BlobPart[], type = "") => {
    const content = new Blob(parts, { type });
    return { name: "f", type, size: content.size, content };
  };

  it("reads a file as text through the decoder", async () => {
    const file = chosen([bytes(0xef, 0xbb, 0xbf), '{"a":1}'], "application/json");
    await expect(browserServices.readAsText(file)).resolves.toBe('{"a":1}');
  });

  it("reads a file as a data URL of its media type", async () => {
    await expect(browserServices.readAsDataUrl(chosen(["Man"], "image/png"))).resolves.toBe("data:image/png;base64,TWFu");
  });

  it("rejects when the content cannot be read", async () => {
    const broken = { name: "f", type: "", size: 1, content: "not a blob" as unknown as Blob };
    await expect(browserServices.readAsText(broken)).rejects.toBeDefined();
  });
});

describe("chooseFile", () => {
  afterEach(() => {
    document.querySelectorAll("input[data-file-chooser]").forEach((input) => input.remove());
  });

  it.each([
    [JSON_FILES, "application/json,.json"],
    [IMAGE_FILES, "image/*"],
  ])("filters the chooser to %j", (filter, accept) => {
    void chooseFile(filter);
    expect(chooserInput().accept).toBe(accept);
    expect(chooserInput().hidden).toBe(true);
  });

  it("reports the chosen file and forgets it, so the same file can be chosen again", async () => {
    const file = new File(['{"x":1}'], "ws.json", { type: "application/json" });
    const first = chooseFile(JSON_FILES);
    pick(chooserInput(), file);
    await expect(first).resolves.toEqual({ name: "ws.json", type: "application/json", size: 7, content: file });
    expect(document.querySelector("input[data-file-chooser]")).toBeNull();

    const second = chooseFile(JSON_FILES);
    pick(chooserInput(), file);
    await expect(second).resolves.toMatchObject({ name: "ws.json" });
  });

  it("answers null when the user cancels", async () => {
    const choice = chooseFile(JSON_FILES);
    chooserInput().dispatchEvent(new Event("cancel"));
    await expect(choice).resolves.toBeNull();
    expect(document.querySelector("input[data-file-chooser]")).toBeNull();
  });

  it("answers an unanswered earlier choice with null when a new one starts", async () => {
    const stale = chooseFile(JSON_FILES);
    const fresh = chooseFile(IMAGE_FILES);
    await expect(stale).resolves.toBeNull();
    expect(document.querySelectorAll("input[data-file-chooser]")).toHaveLength(1);
    pick(chooserInput(), new File(["x"], "p.png", { type: "image/png" }));
    await expect(fresh).resolves.toMatchObject({ name: "p.png", type: "image/png", size: 1 });
  });
});

describe("saveTextFile without the host", () => {
  it("hands the text to a temporary link named after the file", async () => {
    const blobs: Blob[] = [];
    vi.spyOn(URL, "createObjectURL").mockImplementation((blob) => {
      blobs.push(blob as Blob);
      return "blob:murmurel/1";
    });
    vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
    const clicked: { download: string; href: string; attached: boolean }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ download: this.download, href: this.href, attached: this.isConnected });
    });
    vi.useFakeTimers();
    try {
      await expect(browserServices.saveTextFile('{"é":"/"}', "murmurel-x.json")).resolves.toBe(true);
      expect(clicked).toEqual([{ download: "murmurel-x.json", href: "blob:murmurel/1", attached: true }]);
      expect(document.querySelector("a[download]")).toBeNull();
      expect(URL.revokeObjectURL).not.toHaveBeenCalled();
      vi.runAllTimers();
      expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:murmurel/1");
    } finally {
      vi.useRealTimers();
    }
    expect(blobs[0].type).toBe("application/json");
    const read = await new Promise<Uint8Array>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
      reader.readAsArrayBuffer(blobs[0]);
    });
    // UTF-8 without a byte-order mark.
    expect(new TextDecoder("utf-8", { ignoreBOM: true }).decode(read)).toBe('{"é":"/"}');
  });
});

describe("browserStorage", () => {
  it("keeps text under a key in local storage", () => {
    expect(browserServices.storage.get("k")).toBeNull();
    browserServices.storage.set("k", "v");
    expect(localStorage.getItem("k")).toBe("v");
    expect(browserServices.storage.get("k")).toBe("v");
  });
});

describe("storageCountingOf", () => {
  it.each([
    ["WebKitGTK", "latin1", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15"],
    [
      "Safari",
      "latin1",
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Safari/605.1.15",
    ],
    ["Chromium", "utf16", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36"],
    [
      "headless Chromium",
      "utf16",
      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/131.0.0.0 Safari/537.36",
    ],
    [
      "Edge",
      "utf16",
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0",
    ],
    ["Firefox", "utf16", "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0"],
  ])("%s counts as %s", (_name, counting, userAgent) => {
    expect(storageCountingOf(userAgent)).toBe(counting);
  });
});
