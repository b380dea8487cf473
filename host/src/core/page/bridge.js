// The page's end of the host bridge, run before the page's own scripts. The
// host fills in the message channel's name and this run's key where marked.
(() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers["@HANDLER@"];
  if (!channel || window.murmurelHost) return;
  const post = channel.postMessage.bind(channel);
  const key = "@KEY@";
  // Where a call with a long text argument is posted, the text apart from the
  // JSON: escaping it into the message and parsing it back out costs far more
  // than the write it is for. Empty: every call goes through the channel.
  const callUrl = "@CALL_URL@";
  const ATTACH_FROM = 65536; // characters
  const pending = new Map();
  let nextId = 1;

  // The name of the longest string member of `args` long enough to travel
  // apart, or null.
  function attachable(args) {
    if (callUrl === "" || args === null || typeof args !== "object" || Array.isArray(args)) return null;
    let found = null;
    for (const name of Object.keys(args)) {
      const value = args[name];
      if (typeof value === "string" && value.length >= ATTACH_FROM && (found === null || value.length > args[found].length)) {
        found = name;
      }
    }
    return found;
  }

  // A lone surrogate would reach the host as U+FFFD: such a text is refused.
  function wellFormed(text) {
    return typeof text.isWellFormed === "function" ? text.isWellFormed() : !/\p{Cs}/u.test(text);
  }

  function settle(reply) {
    const entry = pending.get(reply.id);
    if (!entry) return;
    pending.delete(reply.id);
    if (reply.ok) entry.resolve(reply.value);
    else entry.reject(reply.error);
  }

  function invoke(name, args) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      const callArgs = args === undefined ? {} : args;
      const attached = attachable(callArgs);
      let message;
      try {
        if (attached === null) {
          message = JSON.stringify({ id, name: String(name), args: callArgs, key });
        } else {
          if (!wellFormed(callArgs[attached])) {
            throw new Error(`args.${attached} holds text that is not well-formed Unicode (a lone surrogate)`);
          }
          const rest = { ...callArgs };
          delete rest[attached];
          message = JSON.stringify({ id, name: String(name), args: rest, key, attached });
        }
      } catch (error) {
        reject(String(error));
        return;
      }
      pending.set(id, { resolve, reject });
      if (attached === null) {
        post(message);
        return;
      }
      // The JSON in a header, percent-encoded: a header value holds only a
      // narrow set of characters. The text is the body, sent as UTF-8.
      const headers = { "X-Murmurel-Call": encodeURIComponent(message) };
      fetch(callUrl, { method: "POST", headers, body: callArgs[attached], cache: "no-store" })
        .then((response) => response.json())
        .then(settle, (error) => {
          pending.delete(id);
          reject(`the call could not reach the host: ${error}`);
        });
    });
  }

  Object.defineProperty(window, "__murmurelHostReply", { value: settle });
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
