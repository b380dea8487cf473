import { act, render, renderHook, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { browserServices } from "../platform/browser";
import { PlatformProvider } from "../platform/PlatformProvider";
import type { KeyValueStore } from "../platform/services";
import type { WorkspaceState } from "./model";
import { STORAGE_KEY } from "./persistence";
import { storedText } from "../../test/plainPersistence";
import { createSeedState } from "./seed";
import type { StoreOperations } from "./operations";
import { StoreProvider, useSaveStatus, useStore, useStoreOperations } from "./StoreProvider";
import { createStore, type Deferral } from "./store";
import { messageList, userText } from "./records";
import { editableSeed, wellFormed } from "../../test/wellFormed";

/** Storage that records every write and can be told to refuse them. */
function recordingStorage(initial?: string) {
  let value = initial ?? null;
  const writes: string[] = [];
  const control = { refuse: false };
  const storage: KeyValueStore = {
    get: (key) => (key === STORAGE_KEY ? value : null),
    set: (key, text) => {
      if (control.refuse) throw new DOMException("full", "QuotaExceededError");
      expect(key).toBe(STORAGE_KEY);
      writes.push(text);
      value = text;
    },
  };
  return { storage, writes, control, stored: () => (value === null ? null : (JSON.parse(value) as WorkspaceState)) };
}

function storeWrapper(storage: KeyValueStore) {
  return ({ children }: { children: ReactNode }) => (
    <PlatformProvider services={{ ...browserServices, storage }}>
      <StoreProvider>{children}</StoreProvider>
    </PlatformProvider>
  );
}

function renderStore(storage: KeyValueStore) {
  return renderHook(() => useStore(), { wrapper: storeWrapper(storage) });
}

function renderStoreAndStatus(storage: KeyValueStore) {
  return renderHook(() => ({ api: useStore(), status: useSaveStatus() }), { wrapper: storeWrapper(storage) });
}

const counterOf = (id: string) => Number(id.split("_").at(-1));

describe("StoreProvider", () => {
  it("loads the stored state and writes it back once the page is idle, unless the entry holds that text already", async () => {
    const state = { ...createSeedState(), currentUserId: "u_wren" };
    const same = recordingStorage(JSON.stringify(state));
    expect(renderStore(same.storage).result.current.state).toEqual(state);
    // Another form of the same state, as an older or hand-edited entry may hold.
    const spaced = recordingStorage(JSON.stringify(state, null, 1));
    renderStore(spaced.storage);
    expect(spaced.writes).toEqual([]);
    await waitFor(() => expect(spaced.writes).toEqual([storedText(state)]));
    expect(same.writes).toEqual([]);
  });

  it("replaces an unusable entry with the seed right away", () => {
    const { storage, writes, stored } = recordingStorage("{broken");
    const { result } = renderStore(storage);
    expect(writes).toHaveLength(1);
    expect(stored()).toEqual(result.current.state);
    expect(result.current.state.workspace.name).toBe("Fernwick HQ");
  });

  it("writes once per change and not for a group that already exists", () => {
    const { storage, writes, stored } = recordingStorage();
    const { result } = renderStore(storage);
    const before = result.current.state;

    let returned: string[] = [];
    const memberIds = ["u_rufus", "u_tamsin", "u_odile"];
    act(() => {
      returned = result.current.ensureDmGroup(memberIds);
    });
    expect(returned).toBe(memberIds);
    expect(result.current.state).toBe(before);
    expect(writes).toHaveLength(1);

    act(() => result.current.switchUser("u_tamsin"));
    expect(result.current.state).not.toBe(before);
    expect(writes).toHaveLength(2);

    act(() => result.current.sendMessage("channel:c_random", "Hello"));
    expect(writes).toHaveLength(3);
    expect(stored()).toEqual(result.current.state);
  });

  it("draws an id for a dropped group all the same", () => {
    const { storage } = recordingStorage();
    const { result } = renderStore(storage);
    let first = "";
    let second = "";
    act(() => {
      first = result.current.addChannel({ name: "a", topic: "", isPrivate: false, memberIds: [] }).id;
    });
    act(() => void result.current.ensureDmGroup(["u_tamsin", "u_odile", "u_rufus"]));
    act(() => {
      second = result.current.addChannel({ name: "b", topic: "", isPrivate: false, memberIds: [] }).id;
    });
    expect(counterOf(second) - counterOf(first)).toBe(2);
  });

  it("goes on in memory while writes are refused and writes the whole state once they succeed", () => {
    const { storage, writes, control, stored } = recordingStorage();
    const { result } = renderStore(storage);
    const seedText = writes[0];
    control.refuse = true;
    act(() => result.current.sendMessage("channel:c_general", "lost at restart?"));
    act(() => result.current.switchUser("u_wren"));
    expect(result.current.state.currentUserId).toBe("u_wren");
    expect(writes).toEqual([seedText]);
    control.refuse = false;
    act(() => result.current.editMessage("channel:c_general", "m_none", "x"));
    expect(stored()).toEqual(result.current.state);
    expect(wellFormed(stored()!).messages["channel:c_general"].at(-1)!.text).toBe("lost at restart?");
  });

  it("knows whether the latest write went through and when the last good one was", () => {
    const clock = vi.spyOn(Date, "now").mockReturnValue(1_000);
    const { storage, control } = recordingStorage();
    const { result } = renderStoreAndStatus(storage);
    expect(result.current.status).toEqual({ saved: true, lastSavedAt: 1_000 });

    clock.mockReturnValue(2_000);
    control.refuse = true;
    act(() => result.current.api.sendMessage("channel:c_general", "refused"));
    const failing = result.current.status;
    expect(failing).toEqual({ saved: false, lastSavedAt: 1_000 });
    act(() => result.current.api.switchUser("u_wren"));
    // A second refusal keeps the same status value.
    expect(result.current.status).toBe(failing);

    clock.mockReturnValue(3_000);
    control.refuse = false;
    act(() => result.current.api.switchUser("u_odile"));
    expect(result.current.status).toEqual({ saved: true, lastSavedAt: 3_000 });
  });

  it("has no last good write when even the first write after start is refused", () => {
    const { storage, control } = recordingStorage();
    control.refuse = true;
    const { result } = renderStoreAndStatus(storage);
    expect(result.current.status).toEqual({ saved: false, lastSavedAt: null });
  });

  it("fills in ids, author, reacting user and time when the operation is called", () => {
    vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_000);
    const { storage } = recordingStorage();
    const { result } = renderStore(storage);

    act(() => result.current.switchUser("u_odile"));
    act(() => result.current.sendMessage("dm:u_odile__u_wren", "Hi Wren"));
    const sent = wellFormed(result.current.state).messages["dm:u_odile__u_wren"][0];
    expect(sent).toEqual({
      id: expect.stringMatching(/^m_loyw3v28_\d+$/),
      authorId: "u_odile",
      text: "Hi Wren",
      ts: 1_700_000_000_000,
    });
    expect(Object.keys(sent)).toEqual(["id", "authorId", "text", "ts"]);

    act(() => result.current.switchUser("u_wren"));
    act(() => result.current.toggleReaction("dm:u_odile__u_wren", sent.id, "👍"));
    expect(wellFormed(result.current.state).messages["dm:u_odile__u_wren"][0].reactions).toEqual({ "👍": ["u_wren"] });

    let added = result.current.userById("none");
    act(() => {
      added = result.current.addUser({
        name: "zed",
        displayName: "Zed",
        title: "",
        avatarColor: "#14b8a6",
        avatar: null,
        status: "away",
      });
    });
    expect(Object.keys(added!).at(-1)).toBe("id");
    expect(added!.id).toMatch(/^u_/);
    expect(result.current.state.users.at(-1)).toBe(added);
    expect(result.current.userById(added!.id)).toBe(added);
  });

  it("edits and reacts to the record it is given alone, id or not", () => {
    const key = "channel:c_general";
    const loose = { authorId: "u_odile", text: "no id", ts: 1 };
    const state = editableSeed();
    state.messages[key] = [{ ...loose }, { ...loose }, { ...loose, id: "m_twin" }, { ...loose, id: "m_twin" }] as never;
    const { storage } = recordingStorage(JSON.stringify(state));
    const { result } = renderStore(storage);
    const list = () => wellFormed(result.current.state).messages[key];

    act(() => result.current.editMessage(key, list()[1], "edited"));
    act(() => result.current.toggleReaction(key, list()[0], "👍"));
    act(() => result.current.toggleReaction(key, list()[3], "🎉"));
    expect(list().map((m) => [m.text, m.reactions])).toEqual([
      ["no id", { "👍": ["u_tamsin"] }],
      ["edited", undefined],
      ["no id", undefined],
      ["no id", { "🎉": ["u_tamsin"] }],
    ]);

    // A record replaced since it was shown addresses nothing.
    const stale = list()[0];
    act(() => result.current.editMessage(key, list()[0], "again"));
    act(() => result.current.editMessage(key, stale, "stale"));
    expect(list().map((m) => m.text)).toEqual(["again", "edited", "no id", "no id"]);
  });

  it("keeps its operations stable across changes", () => {
    const { storage } = recordingStorage();
    const { result } = renderStore(storage);
    const { sendMessage, switchUser, replaceState } = result.current;
    act(() => result.current.switchUser("u_rufus"));
    expect(result.current.sendMessage).toBe(sendMessage);
    expect(result.current.switchUser).toBe(switchUser);
    expect(result.current.replaceState).toBe(replaceState);
  });

  it("redraws its readers on every new state", () => {
    const { storage } = recordingStorage();
    function CurrentUser() {
      const { state, userById } = useStore();
      return <p>{userText(userById(state.currentUserId), "displayName") || "nobody"}</p>;
    }
    let api: ReturnType<typeof useStore> | undefined;
    function Grab() {
      api = useStore();
      return null;
    }
    render(
      <PlatformProvider services={{ ...browserServices, storage }}>
        <StoreProvider>
          <CurrentUser />
          <Grab />
        </StoreProvider>
      </PlatformProvider>,
    );
    expect(screen.getByText("Tamsin Vale")).toBeDefined();
    act(() => api!.deleteUser("u_tamsin"));
    expect(screen.getByText("Odile Marsh")).toBeDefined();
    act(() => api!.replaceState({ ...api!.state, users: [], currentUserId: "u_gone" }));
    expect(screen.getByText("nobody")).toBeDefined();
    act(() => api!.resetWorkspace());
    expect(screen.getByText("Tamsin Vale")).toBeDefined();
  });
});

describe("useStore with a selector", () => {
  it("redraws a view only when the part of the state it shows changes", () => {
    const renders = { name: 0, channels: 0, general: 0 };
    function WorkspaceName() {
      renders.name += 1;
      return <p>{useStore((state) => state.workspace).name}</p>;
    }
    function ChannelCount() {
      renders.channels += 1;
      return <p>{useStore((state) => state.channels).length} channels</p>;
    }
    function GeneralCount() {
      renders.general += 1;
      return <p>{useStore((state) => messageList(state.messages, "channel:c_general")).length} in general</p>;
    }
    let operations: StoreOperations | undefined;
    function Grab() {
      operations = useStoreOperations();
      return null;
    }
    render(
      <PlatformProvider services={{ ...browserServices, storage: recordingStorage().storage }}>
        <StoreProvider>
          <WorkspaceName />
          <ChannelCount />
          <GeneralCount />
          <Grab />
        </StoreProvider>
      </PlatformProvider>,
    );
    const drawn = () => ({ ...renders });
    const before = drawn();

    act(() => operations!.sendMessage("channel:c_random", "elsewhere"));
    act(() => operations!.switchUser("u_odile"));
    expect(drawn()).toEqual(before);

    act(() => operations!.sendMessage("channel:c_general", "here"));
    expect(drawn()).toEqual({ ...before, general: before.general + 1 });
    expect(screen.getByText(/in general/).textContent).toBe("4 in general");

    act(() => operations!.setWorkspace({ name: "Renamed", logo: null }));
    act(() => operations!.addChannel({ name: "new", topic: "", isPrivate: false, memberIds: [] }));
    expect(drawn()).toEqual({ name: before.name + 1, channels: before.channels + 1, general: before.general + 1 });
    expect(screen.getByText("Renamed")).toBeDefined();
    expect(screen.getByText("5 channels")).toBeDefined();
  });
});

describe("createStore", () => {
  /** A deferral that runs its tasks only when told, and then those they defer in turn. */
  function manualDeferral() {
    const tasks: (() => void)[] = [];
    const defer: Deferral = (task) => void tasks.push(task);
    return {
      defer,
      runAll: () => {
        for (let task = tasks.shift(); task; task = tasks.shift()) task();
      },
    };
  }
  const entry = (state: WorkspaceState) => JSON.stringify(state, null, 1);

  it("drops the start-up write of a loaded workspace when a change writes first", () => {
    const { storage, writes, stored } = recordingStorage(entry(createSeedState()));
    const { defer, runAll } = manualDeferral();
    const store = createStore(storage, defer);
    store.dispatch({ type: "switchUser", userId: "u_odile" });
    runAll();
    expect(writes).toHaveLength(1);
    expect(stored()!.currentUserId).toBe("u_odile");
  });

  it("tells its readers how the deferred start-up write went", () => {
    const { storage, control } = recordingStorage(entry(createSeedState()));
    const { defer, runAll } = manualDeferral();
    const store = createStore(storage, defer);
    const listener = vi.fn();
    store.subscribe(listener);
    expect(store.getSaveStatus()).toEqual({ saved: true, lastSavedAt: null });
    control.refuse = true;
    runAll();
    expect(store.getSaveStatus()).toEqual({ saved: false, lastSavedAt: null });
    expect(listener).toHaveBeenCalledTimes(1);
  });

  describe("with a big workspace in the entry", () => {
    const big = (length = 5000): WorkspaceState => {
      const seed = createSeedState();
      const messages = Array.from({ length }, (_, i) => ({ id: `m_${i}`, authorId: "u_odile", text: `note ${i}`, ts: i }));
      return { ...seed, messages: { ...seed.messages, "channel:c_general": messages } };
    };
    // A clock that moves on 5 ms with every reading, so that each task has room for two steps.
    const ticking = () => {
      let now = 0;
      return vi.spyOn(performance, "now").mockImplementation(() => (now += 5));
    };
    /** A deferral that counts its tasks and runs them one at a time when told. */
    function steppedDeferral() {
      const tasks: (() => void)[] = [];
      let ran = 0;
      const defer: Deferral = (task) => void tasks.push(task);
      const runOne = () => {
        ran++;
        tasks.shift()?.();
      };
      return {
        defer,
        runOne,
        runAll: () => {
          while (tasks.length > 0) runOne();
        },
        ran: () => ran,
      };
    }

    it.each<[string, (state: WorkspaceState) => string, number]>([
      ["the text it would write, and sets nothing", (state) => storedText(state), 0],
      ["another text, and sets its own", entry, 1],
    ])("makes the start-up write a slice a task when the entry holds %s", (_case, text, expectedWrites) => {
      const clock = ticking();
      const state = big();
      const { storage, writes, stored } = recordingStorage(text(state));
      const { defer, runAll, ran } = steppedDeferral();
      const store = createStore(storage, defer);
      runAll();
      clock.mockRestore();
      // At least one task for every two runs of the long conversation.
      expect(ran()).toBeGreaterThanOrEqual(5000 / 256 / 2);
      expect(writes).toHaveLength(expectedWrites);
      expect(stored()).toEqual(state);
      expect(store.getSaveStatus().saved).toBe(true);
    });

    it("writes a big replacement a slice a task after showing it, and a small one at once", () => {
      const clock = ticking();
      const { storage, writes, stored } = recordingStorage();
      const { defer, runAll, ran } = steppedDeferral();
      const store = createStore(storage, defer);
      const listener = vi.fn();
      store.subscribe(listener);
      const small = { ...createSeedState(), currentUserId: "u_odile" };
      store.dispatch({ type: "replaceState", state: small });
      expect([writes.length, stored()]).toEqual([2, small]);
      const state = big(20_000);
      store.dispatch({ type: "replaceState", state });
      expect(store.getState()).toBe(state);
      expect(writes).toHaveLength(2);
      runAll();
      clock.mockRestore();
      expect(ran()).toBeGreaterThanOrEqual(20_000 / 256 / 2);
      expect([writes.length, stored()]).toEqual([3, state]);
      // Each replacement, then the save status the finished write brings.
      expect(listener).toHaveBeenCalledTimes(3);
    });

    it("finishes a replacement's write at once when the page goes away", () => {
      const clock = ticking();
      const { storage, stored } = recordingStorage();
      const { defer, ran } = steppedDeferral();
      const store = createStore(storage, defer);
      const state = big(20_000);
      store.dispatch({ type: "replaceState", state });
      store.flush();
      clock.mockRestore();
      expect(ran()).toBe(0);
      expect(stored()).toEqual(state);
    });

    it("drops the rest of a replacement's write when a change writes between its slices", () => {
      const clock = ticking();
      const { storage, writes, stored } = recordingStorage();
      const { defer, runAll } = steppedDeferral();
      const store = createStore(storage, defer);
      store.dispatch({ type: "replaceState", state: big(20_000) });
      store.dispatch({ type: "switchUser", userId: "u_odile" });
      runAll();
      clock.mockRestore();
      expect(writes).toHaveLength(2);
      expect(stored()).toEqual(store.getState());
      expect(stored()!.currentUserId).toBe("u_odile");
    });

    it("drops the rest of the start-up write when a change writes between its slices", () => {
      const clock = ticking();
      const { storage, writes, stored } = recordingStorage(entry(big()));
      const { defer, runOne, runAll } = steppedDeferral();
      const store = createStore(storage, defer);
      runOne();
      store.dispatch({ type: "switchUser", userId: "u_odile" });
      runAll();
      clock.mockRestore();
      expect(writes).toHaveLength(1);
      expect(stored()!.currentUserId).toBe("u_odile");
    });
  });

  it("writes a new seed at once, without waiting", () => {
    const { storage, writes } = recordingStorage("{broken");
    const { defer } = manualDeferral();
    createStore(storage, defer);
    expect(writes).toHaveLength(1);
  });
});

describe("useStore", () => {
  it("fails outside a StoreProvider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useStore())).toThrow("useStore must be used within a StoreProvider");
  });
});
