import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { KeyValueStore, StorageFault, StorageHealth, StorageReport } from "../../platform/services";
import { STORAGE_KEY } from "../../store/persistence";
import { createSeedState } from "../../store/seed";
import { formatMessageTime } from "../shared/text";
import { renderApp } from "../../../test/renderApp";

/**
 * In-memory storage that refuses writes while `refuse` is set. Refusing from
 * the start, it holds no workspace, so the seed's write at start is refused.
 */
function refusingStorage(refuseFromStart = false) {
  const entries = new Map<string, string>(refuseFromStart ? [] : [[STORAGE_KEY, JSON.stringify(createSeedState())]]);
  const control = { refuse: refuseFromStart };
  const storage: KeyValueStore = {
    get: (key) => entries.get(key) ?? null,
    set: (key, value) => {
      if (control.refuse) throw new DOMException("full", "QuotaExceededError");
      entries.set(key, value);
    },
  };
  return { storage, control };
}

const notice = () => document.querySelector(".save-failure-notice");

afterEach(() => vi.restoreAllMocks());

describe("the save-failure notice", () => {
  it("is absent while writes succeed", () => {
    renderApp();
    expect(notice()).toBeNull();
  });

  it("appears above the conversation with the time of the last good write, and goes after the next good write", () => {
    const lastGood = new Date(2026, 2, 14, 9, 26).getTime();
    vi.spyOn(Date, "now").mockReturnValue(lastGood);
    const { storage, control } = refusingStorage();
    const app = renderApp({ services: { storage } });
    app.store((store) => store.switchUser("u_wren"));
    control.refuse = true;
    app.store((store) => store.switchUser("u_odile"));

    const shown = notice()!;
    expect(shown.getAttribute("role")).toBe("alert");
    expect(shown.textContent).toContain(
      `Changes aren't being saved. The workspace is too large for this app's local storage, so what changed since ${formatMessageTime(lastGood)} will be lost when Murmurel closes. Remove a photo or the logo to make room, or export a copy.`,
    );
    // Above the conversation header, inside the working pane.
    const main = document.querySelector(".app-main")!;
    expect(main.firstElementChild).toBe(shown);
    expect(shown.nextElementSibling!.classList.contains("message-view")).toBe(true);

    control.refuse = false;
    app.store((store) => store.switchUser("u_tamsin"));
    expect(notice()).toBeNull();
  });

  it("names the start when no write has gone through since", () => {
    const { storage } = refusingStorage(true);
    renderApp({ services: { storage } });
    expect(notice()!.textContent).toContain("so what changed since Murmurel started will be lost when Murmurel closes.");
  });

  it("exports through its button, and tells a failed export", async () => {
    const { storage } = refusingStorage(true);
    const saveTextFile = vi.fn(async (_text: string, _suggestedName: string): Promise<boolean> => {
      throw new Error("disk full");
    });
    renderApp({ services: { storage, saveTextFile } });
    await userEvent.click(within(notice() as HTMLElement).getByRole("button", { name: "Export configuration…" }));
    expect(saveTextFile).toHaveBeenCalledTimes(1);
    expect(JSON.parse(saveTextFile.mock.calls[0][0]).state.workspace.name).toBe("Fernwick HQ");
    const dialog = await screen.findByRole("dialog", { name: "Couldn't export" });
    expect(within(dialog).getByText("disk full")).toBeTruthy();
    await act(async () => {});
  });
});

describe("the notice's cause as the desktop host sees it", () => {
  const report = (fault: StorageFault | null, stored: boolean, extra: Partial<StorageReport> = {}) => {
    const value: StorageReport = { fault, stored, restoredFrom: null, setAside: null, ...extra };
    const health: StorageHealth = { current: () => value, subscribe: () => () => {} };
    return health;
  };

  it.each([
    [
      "full",
      "Changes aren't being saved. The disk that holds this app's local storage is full, so what changed since Murmurel started will be lost when Murmurel closes. Free some space on that disk, or export a copy.",
    ],
    [
      "read-only",
      "Changes aren't being saved. The folder that holds this app's local storage is read-only, so what changed since Murmurel started will be lost when Murmurel closes. Make it writable again, or export a copy.",
    ],
    [
      "restart",
      "Changes aren't being saved. This app's local storage was opened while its folder was read-only and stays so until Murmurel restarts, so what changed since Murmurel started will be lost when Murmurel closes. Export a copy, then restart Murmurel and import it.",
    ],
  ] as const)("names a %s fault over a workspace it read, and offers the export", (fault, text) => {
    const { storage } = refusingStorage();
    renderApp({ services: { storage, storageHealth: report(fault, true) } });
    expect(notice()!.textContent).toContain(text);
    expect(within(notice() as HTMLElement).getByRole("button", { name: "Export configuration…" })).toBeTruthy();
  });

  it("says the stored workspace is kept, and offers no export of the example shown in its place", () => {
    const { storage } = refusingStorage(true);
    renderApp({ services: { storage, storageHealth: report("read-only", true) } });
    expect(notice()!.textContent).toBe(
      "Changes aren't being saved. The stored workspace can't be read while the folder that holds it is read-only, so the example workspace is shown and nothing is written over the stored one. Once it can be read again, it comes back when Murmurel starts.",
    );
    expect(within(notice() as HTMLElement).queryByRole("button")).toBeNull();
  });

  it.each([
    [
      "a restored copy",
      { restoredFrom: new Date(2026, 2, 14, 9, 26).getTime() },
      `The stored workspace was missing or empty, so Murmurel put back its last good copy, from ${formatMessageTime(new Date(2026, 2, 14, 9, 26).getTime())}.`,
    ],
    [
      "a damaged database set aside",
      { setAside: "murmurel_localhost_0.localstorage.damaged-2026-03-14-092600" },
      "The stored workspace was damaged. Murmurel set it aside as murmurel_localhost_0.localstorage.damaged-2026-03-14-092600 beside this app's local storage and started on the example workspace.",
    ],
  ])("tells once what the host repaired before this start: %s", async (_name, extra, text) => {
    const { storage } = refusingStorage();
    renderApp({ services: { storage, storageHealth: report(null, true, extra) } });
    const shown = screen.getByRole("status");
    expect(shown.textContent).toContain(text);
    expect(notice()).toBeNull();
    await userEvent.click(within(shown).getByRole("button", { name: "Dismiss" }));
    expect(document.querySelector(".storage-recovery-notice")).toBeNull();
  });
});
