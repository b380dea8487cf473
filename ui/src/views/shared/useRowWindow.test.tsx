import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useRowWindow } from "./useRowWindow";

/**
 * A windowed list inside a scrolling box, telling how many rows each of its
 * renders drew. The test document lays out nothing, so a measured box is
 * taken to be as tall as the window.
 */
function Pane({ viewportName, drawn }: { viewportName?: string; drawn: number[] }) {
  const rowWindow = useRowWindow({
    count: 1_000,
    estimateSize: 40,
    scroller: { closest: ".pane" },
    startAtEnd: true,
    viewportName,
  });
  drawn.push(rowWindow.rows.length);
  return (
    <div className="pane">
      <div {...rowWindow.listProps}>
        {rowWindow.rows.map(({ key, props }) => (
          <div key={key} {...props} />
        ))}
      </div>
    </div>
  );
}

describe("useRowWindow's first render", () => {
  it.each([
    { case: "a list with no name", name: undefined, first: 0 },
    { case: "a list shown in place of one of its name", name: "pane", first: "some" },
  ])("$case draws rows in view: $first at first", ({ name, first }) => {
    // The list before measures the box; the one shown in its place is the case.
    render(<Pane viewportName={name} drawn={[]} />).unmount();
    const drawn: number[] = [];
    render(<Pane viewportName={name} drawn={drawn} />);
    if (first === 0) expect(drawn[0]).toBe(0);
    else expect(drawn[0]).toBeGreaterThan(0);
    // Either way the rows that fill the box are drawn once it is measured.
    expect(drawn.at(-1)).toBeGreaterThan(0);
  });
});
