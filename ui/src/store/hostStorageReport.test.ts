import { describe, expect, it, vi } from "vitest";
import type { KeyValueStore, StorageHealth, StorageReport } from "../platform/services";
import { STORAGE_KEY } from "./persistence";
import { createSeedState } from "./seed";
import { createStore } from "./store";

/** The host's report, changed by the test as the host would while the app runs. */
function hostReport(initial: Partial<StorageReport>) {
  let report: StorageReport = { fault: null, stored: false, restoredFrom: null, setAside: null, ...initial };
  const listeners = new Set<() => void>();
  const health: StorageHealth = {
    current: () => report,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  const change = (next: Partial<StorageReport>) => {
    report = { ...report, ...next };
    for (const listener of listeners) listener();
  };
  return { health, change };
}

function memoryStorage(initial: string | null) {
  let value = initial;
  const writes: string[] = [];
  const storage: KeyValueStore = {
    get: (key) => (key === STORAGE_KEY ? value : null),
    set: (_key, text) => {
      writes.push(text);
      value = text;
    },
  };
  return { storage, writes, stored: () => value };
}

const seedText = JSON.stringify(createSeedState());

describe("the store under the host's storage report", () => {
  it.each([
    ["no fault", null, "unreadable"],
    ["a read-only folder", "read-only", "read-only"],
    ["a full disk", "full", "full"],
  ] as const)("never writes the example over a stored workspace it could not read (%s)", (_name, fault, reason) => {
    const { storage, writes } = memoryStorage(null);
    const { health } = hostReport({ stored: true, fault });
    const store = createStore(storage, (task) => task(), health);
    expect(store.getState().workspace.name).toBe(createSeedState().workspace.name);
    store.dispatch({ type: "switchUser", userId: "u_wren" });
    expect(writes).toEqual([]);
    expect(store.getSaveStatus()).toEqual({ saved: false, lastSavedAt: null, reason, holding: true });
  });

  it("keeps holding when the fault goes, as what is shown is still the example", () => {
    const { storage, writes } = memoryStorage(null);
    const { health, change } = hostReport({ stored: true, fault: "read-only" });
    const store = createStore(storage, (task) => task(), health);
    const listener = vi.fn();
    store.subscribe(listener);
    change({ fault: null });
    store.dispatch({ type: "switchUser", userId: "u_wren" });
    expect(writes).toEqual([]);
    expect(store.getSaveStatus()).toMatchObject({ saved: false, reason: "unreadable", holding: true });
    expect(listener).toHaveBeenCalled();
  });

  it("writes a new seed when the host holds no stored workspace", () => {
    const { storage, writes } = memoryStorage(null);
    const { health } = hostReport({ stored: false });
    createStore(storage, (task) => task(), health);
    expect(writes).toHaveLength(1);
  });

  it("writes nothing while the host sees a fault, then the whole state once it is gone", () => {
    const clock = vi.spyOn(Date, "now").mockReturnValue(1_000);
    const { storage, writes, stored } = memoryStorage(seedText);
    const { health, change } = hostReport({ stored: true });
    const store = createStore(storage, (task) => task(), health);
    expect(store.getSaveStatus()).toEqual({ saved: true, lastSavedAt: 1_000 });

    clock.mockReturnValue(2_000);
    change({ fault: "full" });
    const failing = store.getSaveStatus();
    expect(failing).toEqual({ saved: false, lastSavedAt: 1_000, reason: "full" });
    const before = writes.length;
    store.dispatch({
      type: "sendMessage",
      key: "channel:c_general",
      message: { id: "m_x", authorId: "u_tamsin", text: "kept in memory", ts: 2_000 },
    });
    store.dispatch({ type: "switchUser", userId: "u_wren" });
    expect(writes).toHaveLength(before);
    expect(store.getSaveStatus()).toBe(failing);

    change({ fault: "read-only" });
    expect(store.getSaveStatus()).toEqual({ saved: false, lastSavedAt: 1_000, reason: "read-only" });
    change({ fault: "restart" });
    expect(writes).toHaveLength(before);
    expect(store.getSaveStatus()).toEqual({ saved: false, lastSavedAt: 1_000, reason: "restart" });

    clock.mockReturnValue(3_000);
    change({ fault: null });
    expect(store.getSaveStatus()).toEqual({ saved: true, lastSavedAt: 3_000 });
    expect(JSON.parse(stored()!)).toEqual(store.getState());
    expect(store.getState().currentUserId).toBe("u_wren");
    expect(stored()).toContain("kept in memory");
    clock.mockRestore();
  });

  it("shows a fault seen at start before any write", () => {
    const { storage, writes } = memoryStorage(seedText);
    const { health } = hostReport({ stored: true, fault: "full" });
    const store = createStore(storage, (task) => task(), health);
    expect(store.getSaveStatus()).toEqual({ saved: false, lastSavedAt: null, reason: "full" });
    expect(writes).toEqual([]);
  });
});
