// The start-up scripts injected into the host's own pages before their code.
#include "bridge.hpp"
#include "storage_guard.hpp"

namespace murmurel {
namespace {

// @KEY@ and @HANDLER@ are filled in per run.
constexpr std::string_view kPageScript = R"JS((() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers["@HANDLER@"];
  if (!channel || window.murmurelHost) return;
  const post = channel.postMessage.bind(channel);
  const key = "@KEY@";
  const pending = new Map();
  let nextId = 1;

  function invoke(name, args) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      let message;
      try {
        message = JSON.stringify({ id, name: String(name), args: args === undefined ? {} : args, key });
      } catch (error) {
        reject(String(error));
        return;
      }
      pending.set(id, { resolve, reject });
      post(message);
    });
  }

  Object.defineProperty(window, "__murmurelHostReply", {
    value(reply) {
      const entry = pending.get(reply.id);
      if (!entry) return;
      pending.delete(reply.id);
      if (reply.ok) entry.resolve(reply.value);
      else entry.reject(reply.error);
    },
  });
  Object.defineProperty(window, "murmurelHost", { value: Object.freeze({ invoke }), enumerable: true });

  // Title bar drag regions: only a press on the marked element itself, never
  // on what it contains or on a control that happens to carry the mark.
  // A window manager that takes over the first press of a double press for
  // the move may keep its release from the page, so a quick second press at
  // the same place counts as a double press too.
  const CONTROLS = "button, input, textarea, select, option, a[href], label, [contenteditable], [role=button]";
  const DOUBLE_PRESS_MS = 400;
  let lastPress = null;
  window.addEventListener("mousedown", (event) => {
    if (event.button !== 0) return;
    const target = event.target;
    if (!(target instanceof Element) || !target.hasAttribute("data-drag-region")) return;
    if (target.closest(CONTROLS)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const double = event.detail === 2 || (lastPress !== null &&
      event.timeStamp - lastPress.time < DOUBLE_PRESS_MS &&
      Math.abs(event.screenX - lastPress.x) < 4 && Math.abs(event.screenY - lastPress.y) < 4);
    lastPress = double ? null : { time: event.timeStamp, x: event.screenX, y: event.screenY };
    const name = double ? "plugin:window|internal_toggle_maximize" : "plugin:window|start_dragging";
    invoke(name, {}).catch(() => {});
  }, true);
})();
)JS";

// @REPORT@ is the host's storage report, JSON.
constexpr std::string_view kStorageScript = R"JS((() => {
  "use strict";
  if (window.murmurelStorage) return;
  let report = @REPORT@;
  const listeners = new Set();
  Object.defineProperty(window, "__murmurelStorageReport", {
    value(next) {
      report = next;
      for (const listener of [...listeners]) listener();
    },
  });
  Object.defineProperty(window, "murmurelStorage", {
    value: Object.freeze({
      current: () => report,
      subscribe(listener) {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
    }),
    enumerable: true,
  });
})();
)JS";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string Bridge::page_script() const {
  std::string script(kPageScript);
  replace_all(script, "@HANDLER@", kMessageHandler);
  replace_all(script, "@KEY@", key_.text());
  return script;
}

std::string storage_page_script(const StorageReport& report) {
  std::string script(kStorageScript);
  replace_all(script, "@REPORT@", report.to_json());
  return script;
}

std::string storage_update_script(const StorageReport& report) {
  return "window.__murmurelStorageReport && window.__murmurelStorageReport(" + report.to_json() +
         ");";
}

}  // namespace murmurel
