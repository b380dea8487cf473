/*
 * Drives the host's windows with real pointer and key input from xdotool, then reads the effect
 * back from the host or its page. A click finds an element's centre in the page and adds the
 * page's place on the screen. A dialog is found by title in the host's window list, then followed
 * by its xid through focus, typing and closing. Input reaches a window some time after xdotool
 * sends it, so the helpers poll for a state before the next step relies on it. A drag compares the
 * window's origin with the pointer at successive steps.
 */
#include "window_actions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

namespace murmurel::e2e {

// A JSON dump adds the quotes and escapes, so text can be spliced into a script as a literal:
// a[b="c"] becomes "a[b=\"c\"]".
std::string js_string(const std::string& text) {
  return Json(text).dump();
}

// The selector must match an element, as the script calls a method on what it finds. The box is
// relative to the viewport, so the page's origin is added; a fraction is cut off. With the origin
// at x 100 and a box at 20 that is 31 wide, the centre 35.5 gives 135.
std::pair<int, int> screen_point(HostProcess& host, const std::string& selector) {
  const Json origin = host.call(Json{{"op", "page_origin"}});
  const Json rect = host.eval("const box = document.querySelector(" + js_string(selector) +
                              ").getBoundingClientRect(); return [box.x + box.width / 2, box.y + "
                              "box.height / 2];");
  return {origin["x"].get<int>() + static_cast<int>(rect[0].get<double>()),
          origin["y"].get<int>() + static_cast<int>(rect[1].get<double>())};
}

void click_at(std::pair<int, int> point) {
  run("xdotool mousemove --sync " + std::to_string(point.first) + " " +
      std::to_string(point.second) + " click 1");
}

void click(HostProcess& host, const std::string& selector) {
  click_at(screen_point(host, selector));
}

bool mark_button(HostProcess& host, const std::string& text, const std::string& mark) {
  // Looks up to 100 times, 50 ms apart, so a button that appears within about five seconds is
  // found. The trimmed text must be equal, not just contained, and the first such button in the
  // document is marked.
  const Json found = host.eval(R"JS(
    for (let i = 0; i < 100; i++) {
      const item = [...document.querySelectorAll("button")]
        .find((element) => element.textContent.trim() === )JS" +
                               js_string(text) + R"JS();
      if (item) { item.setAttribute()JS" +
                               js_string(mark) + R"JS(, ""); return true; }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return false;
  )JS");
  return found == true;
}

bool click_button(HostProcess& host, const std::string& text) {
  // A mark left by an earlier call must go first: the click takes the first marked element in the
  // document, which could be the old one.
  host.eval(
      "document.querySelectorAll('[data-e2e-target]').forEach((e) => "
      "e.removeAttribute('data-e2e-target')); return null;");
  if (!mark_button(host, text, "data-e2e-target")) return false;
  click(host, "[data-e2e-target]");
  return true;
}

Json shown_windows(HostProcess& host) {
  return host.call(Json{{"op", "windows"}});
}

namespace {

// The shown windows once `condition` holds of the whole list; null on time-out.
Json wait_for_windows(HostProcess& host, const std::function<bool(const Json&)>& condition,
                      std::chrono::milliseconds timeout = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    Json windows = shown_windows(host);
    if (condition(windows)) return windows;
    // The deadline is checked after the condition, so the list is read at least once even with a
    // timeout of zero.
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

Json wait_for_shown_window(HostProcess& host, const std::function<bool(const Json&)>& match,
                           std::chrono::milliseconds timeout) {
  const Json windows = wait_for_windows(
      host, [&](const Json& all) { return std::any_of(all.begin(), all.end(), match); }, timeout);
  if (windows.is_null()) return nullptr;
  // Searches the same list the wait accepted, so the match is found as long as it gives the same
  // answer twice; a fresh list might have lost the window.
  return *std::find_if(windows.begin(), windows.end(), match);
}

std::function<bool(const Json&)> titled(const std::string& pattern) {
  // The expression is compiled once and owned by the returned function. It must match the whole
  // title: "Save" does not accept "Save As".
  return [expression = std::regex(pattern)](const Json& window) {
    return std::regex_match(window["title"].get<std::string>(), expression);
  };
}

Json give_keyboard(HostProcess& host, const Json& window, bool with_entry) {
  const Json xid = window["xid"];
  // Keys sent without naming a window go to the focused one, so focus comes before typing. The
  // wait below also needs the host to report the window active, and the result is that newer
  // description, or null on time-out.
  run("xdotool windowfocus --sync " + xid.dump());
  return wait_for_shown_window(host, [&](const Json& shown) {
    return shown["xid"] == xid && shown["active"] == true &&
           (!with_entry || shown.contains("entry"));
  });
}

void give_main_window_keyboard(HostProcess& host) {
  const Json xid = host.call(Json{{"op", "xid"}});
  const Json main = wait_for_shown_window(host, [&](const Json& w) { return w["xid"] == xid; });
  ASSERT_FALSE(main.is_null()) << "the main window is not shown";
  ASSERT_FALSE(give_keyboard(host, main).is_null()) << "the main window never became active";
}

namespace {

const char* const kFileChooserTitle = "Upload Files?|Open File|Select File";
const char* const kSaveDialogTitle = "Save";

// The dialog titled `pattern` once shown and given the keyboard, with an
// entry focused when `with_entry`.
Json keyboard_on_dialog(HostProcess& host, const std::string& pattern, bool with_entry) {
  const Json dialog = wait_for_shown_window(host, titled(pattern));
  // The failure is recorded without ending the test, since a function that returns a value can't
  // use ASSERT; callers assert on the null to stop.
  if (dialog.is_null()) {
    ADD_FAILURE() << "no window titled " << pattern << " appeared";
    return nullptr;
  }
  const Json ready = give_keyboard(host, dialog, with_entry);
  EXPECT_FALSE(ready.is_null()) << pattern << " never took the keyboard"
                                << (with_entry ? " with an entry focused: " : ": ")
                                << shown_windows(host).dump();
  return ready;
}

// Types `text` into the focused entry of the file chooser `window` and waits
// until the chooser has taken it as its choice, so that Return answers with it.
void type_into_entry(HostProcess& host, const Json& window, const std::string& text) {
  run("xdotool type --delay 5 '" + text + "'");
  const Json typed = wait_for_shown_window(host, [&](const Json& shown) {
    // A window without these keys yields null, which differs from the text, so the wait goes on.
    return shown["xid"] == window["xid"] && shown.value("entry", Json()) == text &&
           shown.value("settled", Json()) == text;
  });
  EXPECT_FALSE(typed.is_null()) << "the chooser never took " << text << ": "
                                << shown_windows(host).dump();
}

bool shows(const Json& windows, const Json& xid) {
  return std::any_of(windows.begin(), windows.end(),
                     [&](const Json& w) { return w["xid"] == xid; });
}

bool is_alert(const Json& window) {
  return window["alert"] == true;
}

// Waits until no shown window is the one `xid` names.
void wait_until_closed(HostProcess& host, const Json& xid) {
  // Waits on the whole list, since a window being gone can't be told from one entry.
  const Json left = wait_for_windows(host, [&](const Json& all) { return !shows(all, xid); });
  EXPECT_FALSE(left.is_null()) << "the dialog stayed open: " << shown_windows(host).dump();
}

// Closes the dialog titled `pattern` with Escape.
void cancel_dialog(HostProcess& host, const std::string& pattern, bool with_entry) {
  const Json dialog = keyboard_on_dialog(host, pattern, with_entry);
  ASSERT_FALSE(dialog.is_null());
  run("xdotool key --clearmodifiers Escape");
  wait_until_closed(host, dialog["xid"]);
}

}  // namespace

void choose_in_file_dialog(HostProcess& host, const std::filesystem::path& file) {
  const Json dialog = keyboard_on_dialog(host, kFileChooserTitle, false);
  ASSERT_FALSE(dialog.is_null());
  run("xdotool key --clearmodifiers ctrl+l");  // opens the location field and focuses it
  // Typing waits for the focused entry; keys sent before the field opens would not all land in it.
  ASSERT_FALSE(give_keyboard(host, dialog, true).is_null()) << "the location field never opened";
  type_into_entry(host, dialog, file.string());
  run("xdotool key Return");
  wait_until_closed(host, dialog["xid"]);
}

void save_in_save_dialog(HostProcess& host, const std::filesystem::path& path) {
  const Json dialog = keyboard_on_dialog(host, kSaveDialogTitle, true);
  ASSERT_FALSE(dialog.is_null());
  // Selects the name already in the field so that typing replaces it; otherwise the entry would
  // hold both and never equal the path.
  run("xdotool key --clearmodifiers ctrl+a");
  type_into_entry(host, dialog, path.string());
  run("xdotool key Return");
  // An existing file brings the dialog's question whether to replace it,
  // whose default answer is to replace; the save dialog stays up under it.
  const Json after = wait_for_windows(host, [&](const Json& all) {
    // Either outcome ends the wait: the dialog is gone, or a question is up. Waiting just for the
    // dialog to close would time out under a question.
    return !shows(all, dialog["xid"]) || std::any_of(all.begin(), all.end(), is_alert);
  });
  ASSERT_FALSE(after.is_null()) << "the save dialog neither closed nor asked";
  const auto question = std::find_if(after.begin(), after.end(), is_alert);
  if (question != after.end()) {
    ASSERT_FALSE(give_keyboard(host, *question).is_null())
        << "the question never took the keyboard";
    run("xdotool key Return");
    // The question closes first, then the save dialog beneath it; without a question only the wait
    // below runs.
    wait_until_closed(host, (*question)["xid"]);
  }
  wait_until_closed(host, dialog["xid"]);
}

void cancel_save_dialog(HostProcess& host) {
  cancel_dialog(host, kSaveDialogTitle, true);
}

void cancel_file_dialog(HostProcess& host) {
  cancel_dialog(host, kFileChooserTitle, false);
}

std::string wait_for_page(HostProcess& host, const std::string& predicate,
                          const std::string& value) {
  // Both arguments are JavaScript expressions pasted in as they are, and the value is read right
  // after the predicate holds. After 300 tries 50 ms apart, about fifteen seconds, the answer is
  // empty, so a value that is itself empty looks like a time-out.
  const Json result = host.eval(R"JS(
    for (let i = 0; i < 300; i++) {
      if ()JS" + predicate + R"JS() return )JS" +
                                value + R"JS(;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return "";
  )JS");
  return result.is_string() ? result.get<std::string>() : "";
}

namespace {

std::pair<int, int> origin_of(const Json& origin) {
  return {origin["x"].get<int>(), origin["y"].get<int>()};
}

// Installs a count of the page's pointer presses, once, and returns it.
const char* const kCountPresses = R"JS(
  if (window.e2ePresses === undefined) {
    window.e2ePresses = 0;
    addEventListener("pointerdown", () => window.e2ePresses++, { capture: true });
  }
  return window.e2ePresses;
)JS";

// The window's origin once two reads in a row agree.
Json settled_origin(HostProcess& host) {
  Json last = host.call(Json{{"op", "origin"}});
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Json now = host.call(Json{{"op", "origin"}});
    if (now == last) return now;
    last = std::move(now);
  }
  // Still moving after about five seconds: the last read is returned as it is.
  return last;
}

// The window's origin once it equals `expected`, or the last one read after a few seconds.
Json origin_reaching(HostProcess& host, std::pair<int, int> expected) {
  Json now;
  for (int i = 0; i < 200; ++i) {
    now = host.call(Json{{"op", "origin"}});
    if (origin_of(now) == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return now;
}

}  // namespace

DragOutcome drag_window(HostProcess& host, std::pair<int, int> from, int dx, int dy, int steps) {
  DragOutcome outcome;
  outcome.before = settled_origin(host);
  const auto to = [](std::pair<int, int> p) {
    return std::to_string(p.first) + " " + std::to_string(p.second);
  };
  run("xdotool mousemove --sync " + to(from));
  // Read before the press, so that a higher count proves this press arrived and not an earlier
  // one.
  const Json presses_before = host.eval(kCountPresses);
  run("xdotool mousedown 1");
  // The page answers a press on the title bar by asking the host to begin
  // the move: the pointer moves once the page has seen the press and the
  // host has answered everything the page asked before a later question.
  EXPECT_FALSE(
      wait_for_page(host, "window.e2ePresses > " + presses_before.dump(), "'seen'").empty())
      << "the page never saw the press";
  // The reply is discarded; its arrival is what matters.
  host.eval("await window.murmurelHost.invoke('read_file', {}).catch(() => null); return null;");
  std::pair<int, int> pointer = from;
  std::pair<int, int> offset;  // pointer less origin, once the window follows
  for (int step = 1; step <= steps; ++step) {
    // Multiplying before dividing spreads the rounding and ends exactly on the target: dx 10 in 3
    // steps gives 3, 6 and 10.
    pointer = {from.first + dx * step / steps, from.second + dy * step / steps};
    run("xdotool mousemove --sync " + to(pointer));
    if (outcome.followed) {
      // Lets the window catch up before the next step. A lag here is not a failure; the check
      // after the release decides.
      origin_reaching(host, {pointer.first - offset.first, pointer.second - offset.second});
      continue;
    }
    // The origin must be at rest here, as an offset taken in mid-move would make each later
    // expectation wrong.
    const Json now = settled_origin(host);
    if (now != outcome.before) {
      outcome.followed = true;
      // Measured at the first step that moved the window, not at the press. A pointer at x 120
      // over an origin at 40 gives 80, so a pointer at 130 expects an origin at 50.
      offset = {pointer.first - origin_of(now).first, pointer.second - origin_of(now).second};
    }
  }
  run("xdotool mouseup 1");
  if (outcome.followed) {
    const std::pair<int, int> expected{pointer.first - offset.first,
                                       pointer.second - offset.second};
    outcome.after = origin_reaching(host, expected);
    outcome.kept_the_pointer_offset = origin_of(outcome.after) == expected;
  } else {
    outcome.after = settled_origin(host);
  }
  return outcome;
}

}  // namespace murmurel::e2e
