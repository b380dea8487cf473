// The page's end of the host bridge, run before the page's own scripts. The
// host fills in the message channel's name and this run's key where marked.
(() => {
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

  // The first or last control Tab reaches: the host puts the focus there when
  // Tab comes into the page from the window's own buttons. Positive tab
  // indexes come first, in their order, then the rest in the document's.
  const TABBABLE = "a[href], button, input, select, textarea, [tabindex], [contenteditable]";
  Object.defineProperty(window, "__murmurelFocusEdge", {
    value(last) {
      const controls = [...document.querySelectorAll(TABBABLE)].filter(
        (control) =>
          control.tabIndex >= 0 &&
          !control.disabled &&
          !control.closest("[inert]") &&
          control.getClientRects().length > 0 &&
          getComputedStyle(control).visibility !== "hidden",
      );
      const ordered = [
        ...controls.filter((control) => control.tabIndex > 0).sort((a, b) => a.tabIndex - b.tabIndex),
        ...controls.filter((control) => control.tabIndex === 0),
      ];
      const target = last ? ordered[ordered.length - 1] : ordered[0];
      if (target) target.focus();
    },
  });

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
