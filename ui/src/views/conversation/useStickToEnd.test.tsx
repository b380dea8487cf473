import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useStickToEnd } from "./useStickToEnd";

/**
 * A scrolling box with the sizes a browser would lay out (the test document
 * lays out nothing): the position stays within the content, as a browser keeps it.
 */
class FakeScroller extends EventTarget {
  clientHeight = 500;
  private content = 2000;
  private top = 0;

  get scrollHeight() {
    return this.content;
  }
  set scrollHeight(height: number) {
    this.content = height;
    this.top = Math.min(this.top, this.maxTop);
  }
  get scrollTop() {
    return this.top;
  }
  set scrollTop(top: number) {
    this.top = Math.max(0, Math.min(top, this.maxTop));
  }
  get maxTop() {
    return this.content - this.clientHeight;
  }
  /** A person's scroll: the position moves now, its event comes unless `quietly`. */
  scrollBy(by: number, quietly = false) {
    this.scrollTop = this.top + by;
    if (!quietly) this.dispatchEvent(new Event("scroll"));
  }
}

let frames: Map<number, FrameRequestCallback>;
let nextFrame: number;

beforeEach(() => {
  frames = new Map();
  nextFrame = 1;
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => {
    frames.set(nextFrame, callback);
    return nextFrame++;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
});

afterEach(() => vi.unstubAllGlobals());

/** Runs the callbacks waiting for the next frame. */
function frame() {
  const waiting = [...frames.values()];
  frames.clear();
  act(() => waiting.forEach((callback) => callback(0)));
}

function setup(count = 10) {
  const box = new FakeScroller();
  const scroller = { current: box as unknown as HTMLElement };
  const hook = renderHook(({ count }) => useStickToEnd(scroller, count), { initialProps: { count } });
  let currentCount = count;
  /** A commit with the same count, as when rows are measured or a record changes in place. */
  const commit = () => hook.rerender({ count: currentCount });
  const setCount = (next: number) => {
    currentCount = next;
    hook.rerender({ count: next });
  };
  return { box, hook, commit, setCount };
}

describe("useStickToEnd", () => {
  it("shows the very end, and stays there as measured rows grow the content until the next frame", () => {
    const { box, hook, commit } = setup();
    expect(box.scrollTop).toBe(box.maxTop);
    expect(hook.result.current.endPending).toBe(true);

    // The list's own move to the end reports a scroll; it is no scroll away.
    box.dispatchEvent(new Event("scroll"));
    box.scrollHeight = 2600;
    commit();
    expect(box.scrollTop).toBe(2100);
    expect(hook.result.current.endPending).toBe(true);

    frame();
    expect(hook.result.current.endPending).toBe(false);
  });

  it.each([
    ["an edit that makes the row taller", 300],
    ["a reaction that adds a chip row", 30],
  ])("keeps the place on %s (the count stays)", (_, growth) => {
    const { box, hook, commit } = setup();
    frame();
    box.scrollBy(-1200);
    box.scrollHeight += growth;
    commit();
    expect(box.scrollTop).toBe(300);
    expect(hook.result.current.endPending).toBe(false);
  });

  it("goes to the end on a send from wherever the list was, and again after the next send", () => {
    const { box, hook, setCount } = setup();
    frame();
    box.scrollBy(-1200);
    box.scrollHeight = 2100;
    setCount(11);
    expect(box.scrollTop).toBe(1600);
    expect(hook.result.current.endPending).toBe(true);
    frame();
    box.scrollBy(-1000);
    box.scrollHeight = 2200;
    setCount(12);
    expect(box.scrollTop).toBe(1700);
  });

  it.each([
    ["its scroll event comes first", false],
    ["a commit comes before its scroll event", true],
  ])("holds a scroll away during a send when %s", (_, quietly) => {
    const { box, hook, commit, setCount } = setup();
    frame();
    box.scrollHeight = 2100;
    setCount(11);
    box.scrollBy(-1400, quietly);
    box.scrollHeight = 2300;
    commit();
    expect(box.scrollTop).toBe(200);
    frame();
    commit();
    expect(box.scrollTop).toBe(200);
    expect(hook.result.current.endPending).toBe(false);
  });

  it("takes the list's own moves during a send, and the end's own shrinking, for no scroll away", () => {
    const { box, hook, commit, setCount } = setup();
    frame();
    box.scrollHeight = 2100;
    setCount(11);

    // The window keeps the drawn rows in place as rows above are measured.
    box.scrollBy(-40, true);
    hook.result.current.notePlaced();
    box.scrollHeight = 2400;
    commit();
    expect(box.scrollTop).toBe(1900);

    // Rows at the end measured shorter than guessed pull the end up under the position.
    box.scrollHeight = 2250;
    commit();
    box.scrollHeight = 2350;
    commit();
    expect(box.scrollTop).toBe(1850);
    expect(hook.result.current.endPending).toBe(true);
  });
});
