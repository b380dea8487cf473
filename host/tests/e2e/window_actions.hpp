// What a person does in the real window, for the end-to-end tests: pointing
// and clicking at page elements, answering the GTK file and save dialogs with
// the keyboard, and waiting for the page to show something. Uses xdotool.
#pragma once

#include <filesystem>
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

// The id of the visible window named exactly `name`, or "" after a few seconds.
std::string wait_for_window(const std::string& name);
// Answers the web view's own file chooser with `file`, typed into its location field.
void choose_in_file_dialog(const std::filesystem::path& file);
// Answers the GTK save dialog with `path`, typed into its name field.
void save_in_save_dialog(const std::filesystem::path& path);
// Closes the GTK save dialog with Escape.
void cancel_save_dialog();

// How a drag of the window went: whether the window began to follow the
// pointer, and whether it ended where the pointer took it.
struct DragOutcome {
  bool followed = false;
  bool kept_the_pointer_offset = false;
  Json before, after;  // the window's origin
};

// Presses at `from` and moves the pointer by (dx, dy) in `steps` steps, then
// releases. The move begins only once the press has gone through the page to
// the host and on to the window manager, so the pointer's first steps may
// come before it; each step waits for the window to settle, and once it has
// begun to follow, for it to keep the pointer where it held it.
DragOutcome drag_window(HostProcess& host, std::pair<int, int> from, int dx, int dy, int steps);

// `value` (a JS expression) once `predicate` (a JS expression) holds, or "" on time-out.
std::string wait_for_page(HostProcess& host, const std::string& predicate,
                          const std::string& value);

}  // namespace murmurel::e2e
