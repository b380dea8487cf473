#include "window_actions.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace murmurel::e2e {

std::string js_string(const std::string& text) {
  return Json(text).dump();
}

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
      std::to_string(point.second) + " && sleep 0.1 && xdotool click 1");
}

void click(HostProcess& host, const std::string& selector) {
  click_at(screen_point(host, selector));
}

bool mark_button(HostProcess& host, const std::string& text, const std::string& mark) {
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
  host.eval(
      "document.querySelectorAll('[data-e2e-target]').forEach((e) => "
      "e.removeAttribute('data-e2e-target')); return null;");
  if (!mark_button(host, text, "data-e2e-target")) return false;
  click(host, "[data-e2e-target]");
  return true;
}

std::string wait_for_window(const std::string& name) {
  for (int i = 0; i < 100; ++i) {
    const std::string id =
        run("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null | head -n 1");
    if (!id.empty()) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

void choose_in_file_dialog(const std::filesystem::path& file) {
  const std::string dialog = wait_for_window("(Upload Files?|Open File|Select File)");
  ASSERT_FALSE(dialog.empty()) << "no file chooser appeared";
  run("xdotool windowfocus --sync " + dialog +
      " && sleep 0.3 && xdotool key --clearmodifiers ctrl+l");
  run("sleep 0.2 && xdotool type --delay 5 '" + file.string() +
      "' && sleep 0.3 && xdotool key Return");
}

void save_in_save_dialog(const std::filesystem::path& path) {
  const std::string dialog = wait_for_window("Save");
  ASSERT_FALSE(dialog.empty()) << "no save dialog appeared";
  run("xdotool windowfocus --sync " + dialog +
      " && sleep 0.3 && xdotool key --clearmodifiers ctrl+a");
  run("xdotool type --delay 5 '" + path.string() + "' && sleep 0.2 && xdotool key Return");
  // An existing file brings the dialog's question whether to replace it,
  // whose default answer is to replace; the save dialog stays up under it.
  for (int i = 0; i < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    if (run("xdotool search --onlyvisible --name '^Save$' 2>/dev/null | head -n 1").empty()) return;
    run("xdotool key Return");
  }
}

void cancel_save_dialog() {
  const std::string dialog = wait_for_window("Save");
  ASSERT_FALSE(dialog.empty()) << "no save dialog appeared";
  run("xdotool windowfocus --sync " + dialog +
      " && sleep 0.3 && xdotool key --clearmodifiers Escape");
}

std::string wait_for_page(HostProcess& host, const std::string& predicate,
                          const std::string& value) {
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

// The window's origin once two reads in a row agree.
Json settled_origin(HostProcess& host) {
  Json last = host.call(Json{{"op", "origin"}});
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Json now = host.call(Json{{"op", "origin"}});
    if (now == last) return now;
    last = std::move(now);
  }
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
  run("xdotool mousemove --sync " + to(from) + " mousedown 1");
  std::pair<int, int> pointer = from;
  std::pair<int, int> offset;  // pointer less origin, once the window follows
  for (int step = 1; step <= steps; ++step) {
    pointer = {from.first + dx * step / steps, from.second + dy * step / steps};
    run("xdotool mousemove --sync " + to(pointer));
    if (outcome.followed) {
      origin_reaching(host, {pointer.first - offset.first, pointer.second - offset.second});
      continue;
    }
    const Json now = settled_origin(host);
    if (now != outcome.before) {
      outcome.followed = true;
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
