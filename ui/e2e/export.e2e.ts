import { readFile } from "node:fs/promises";
import { describe, expect, it } from "vitest";
import { menuEntry, storedState, useApp } from "./harness";

const app = useApp();

describe("export in the browser", () => {
  it("downloads murmurel-fernwick-hq.json holding the export document as two-space JSON", async () => {
    const page = await app.open();
    const stored = await storedState(page);
    const exportEntry = await menuEntry(page, "Export configuration…");
    const [download] = await Promise.all([page.waitForEvent("download"), exportEntry.click()]);
    expect(download.suggestedFilename()).toBe("murmurel-fernwick-hq.json");
    expect(await page.getByRole("menu").count()).toBe(0);
    expect(await page.getByRole("dialog").count()).toBe(0);

    const bytes = await readFile((await download.path())!);
    expect([...bytes.subarray(0, 3)]).not.toEqual([0xef, 0xbb, 0xbf]);
    const text = bytes.toString("utf8");
    const document = JSON.parse(text);
    expect(Object.keys(document)).toEqual(["app", "version", "exportedAt", "state"]);
    expect(document.app).toBe("murmurel");
    expect(document.version).toBe(4);
    expect(document.exportedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(Object.keys(document.state)).toEqual(["workspace", "users", "channels", "dmGroups", "currentUserId", "messages"]);
    expect(document.state).toEqual(stored);
    // Two spaces per level, one member per line, no line feed after the final brace.
    expect(text).toBe(JSON.stringify(document, null, 2));
  });
});
