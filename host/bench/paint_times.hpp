// The page times the start-up benchmark compares, measured the same way in
// the host's test driver and in the floor. An async function body returning,
// on the wall clock (ms since the epoch; 0 where the page has no such time):
// document received, its module scripts run (DOMContentLoaded), the first
// contentful paint, the first frame drawn after the load, the first content
// in #root, and the frame that shows it.
#pragma once

namespace murmurel::bench {

inline constexpr const char* kPaintTimesScript = R"JS(
  const now = () => performance.timeOrigin + performance.now();
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  await nextFrame();
  const framed = now();
  const rendered = await new Promise((resolve) => {
    const check = () => {
      const root = document.getElementById("root");
      if (root && root.childElementCount > 0) resolve(now());
      else setTimeout(check, 1);
    };
    check();
  });
  await nextFrame();
  const painted = now();
  const navigation = performance.getEntriesByType("navigation")[0];
  const at = (time) => (navigation && time > 0 ? performance.timeOrigin + time : 0);
  const contentful = performance.getEntriesByName("first-contentful-paint")[0];
  return { document: at(navigation?.responseEnd), modules: at(navigation?.domContentLoadedEventEnd),
           contentful: at(contentful?.startTime), framed, rendered, painted };
)JS";

}  // namespace murmurel::bench
