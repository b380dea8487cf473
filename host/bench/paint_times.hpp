// The page times the start-up benchmark compares, measured the same way in
// the host's test driver and in the floor. An async function body returning,
// on the wall clock (ms since the epoch; 0 where the page has no such time):
// document received, its module scripts run (DOMContentLoaded), the first
// contentful paint, the first frame drawn after the load, the first content
// in #root, and the frame that shows it.
#pragma once

#include <string>
#include <string_view>

namespace murmurel::bench {

// Stores a workspace's JSON under `key` and reloads, as the start-up and
// memory runs prime a profile. The text is kept to Latin-1 (every other
// character escaped), the form the interface itself stores in WebKit, which
// counts such text at a byte a character: a 16-bit text of a large workspace
// would not fit the origin's room.
inline std::string store_workspace_script(std::string_view key, std::string_view json) {
  std::string script = R"JS({ const text = JSON.stringify()JS";
  script.append(json);
  // The UTF-8 round trip makes the escaped text an 8-bit string: no string
  // operation turns a 16-bit one into one.
  script +=
      R"JS().replace(/[^\0-\xff]/g, (c) => "\\u" + c.charCodeAt(0).toString(16).padStart(4, "0"));)JS";
  script += R"JS( localStorage.setItem(")JS";
  script.append(key);
  script += R"JS(", new TextDecoder().decode(new TextEncoder().encode(text)));)JS";
  script += " location.reload(); }";
  return script;
}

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
