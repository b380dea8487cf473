// What a person does in the real window, for the end-to-end tests: pointing
// and clicking at page elements, answering the GTK file and save dialogs with
// the keyboard, and waiting for the page to show something. Uses xdotool.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "host_process.hpp"

namespace murmurel::e2e {

// `text` as a JavaScript string literal.
std::string js_string(const std::string& text);

// Screen position of the centre of the first element matching `selector`.
std::pair<int, int> screen_point(HostProcess& host, const std::string& selector);
void click_at(std::pair<int, int> point);
// Clicks the first element matching `selector`, as the pointer would.
void click(HostProcess& host, const std::string& selector);

// Marks the first button whose text is `text` (waiting for it to appear) so
// that it can be found by selector, and returns whether there was one.
bool mark_button(HostProcess& host, const std::string& text, const std::string& mark);
// Clicks the first button whose text is `text`; false when none appeared.
bool click_button(HostProcess& host, const std::string& text);

// The host's shown top-level windows, as its driver reports them: each with
// "title", "xid", "active", "alert" (a message dialog), "focus" (the focused
// widget's type) and, while an entry has the focus, "entry" (its text); a
// file chooser has "settled" once it has taken a typed location as its
// choice (the entry's text then).
Json shown_windows(HostProcess& host);
// The first shown window for which `match` holds, once one does; null on time-out.
Json wait_for_shown_window(HostProcess& host, const std::function<bool(const Json&)>& match,
                           std::chrono::milliseconds timeout = 30s);
// Matches shown windows by title, a whole-title regular expression.
std::function<bool(const Json&)> titled(const std::string& pattern);
// Gives the shown window `window` the keyboard and waits until GTK has made
// it active, and also has an entry focused when `with_entry`; the window as
// it then is, or null on time-out. Keys sent before then may be lost.
Json give_keyboard(HostProcess& host, const Json& window, bool with_entry = false);
// Gives the main window the keyboard; fails the test if it never becomes active.
void give_main_window_keyboard(HostProcess& host);

// Answers the web view's own file chooser with `file`, typed into its location field.
void choose_in_file_dialog(HostProcess& host, const std::filesystem::path& file);
// Answers the GTK save dialog with `path`, typed into its name field, and
// agrees to replace a file that is there.
void save_in_save_dialog(HostProcess& host, const std::filesystem::path& path);
// Closes the GTK save dialog with Escape.
void cancel_save_dialog(HostProcess& host);
// Closes the web view's file chooser with Escape.
void cancel_file_dialog(HostProcess& host);

// How a drag of the window went: whether the window began to follow the
// pointer, and whether it ended where the pointer took it.
struct DragOutcome {
  bool followed = false;
  bool kept_the_pointer_offset = false;
  Json before, after;  // the window's origin
};

// Presses at `from` and moves the pointer by (dx, dy) in `steps` steps, then
// releases. The move begins once the page has seen the press and the host
// has answered what the page asked on it; each step waits for the window to
// settle, and once it has begun to follow, for it to keep the pointer where
// it held it.
DragOutcome drag_window(HostProcess& host, std::pair<int, int> from, int dx, int dy, int steps);

// `value` (a JS expression) once `predicate` (a JS expression) holds, or "" on time-out.
std::string wait_for_page(HostProcess& host, const std::string& predicate,
                          const std::string& value);

}  // namespace murmurel::e2e
