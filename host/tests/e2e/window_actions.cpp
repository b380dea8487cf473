#include "window_actions.hpp"

#include <gtest/gtest.h>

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
  host.eval("document.querySelectorAll('[data-e2e-target]').forEach((e) => e.removeAttribute('data-e2e-target')); return null;");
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
  run("xdotool windowfocus --sync " + dialog + " && sleep 0.3 && xdotool key --clearmodifiers ctrl+l");
  run("sleep 0.2 && xdotool type --delay 5 '" + file.string() + "' && sleep 0.3 && xdotool key Return");
}

void save_in_save_dialog(const std::filesystem::path& path) {
  const std::string dialog = wait_for_window("Save");
  ASSERT_FALSE(dialog.empty()) << "no save dialog appeared";
  run("xdotool windowfocus --sync " + dialog + " && sleep 0.3 && xdotool key --clearmodifiers ctrl+a");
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
  run("xdotool windowfocus --sync " + dialog + " && sleep 0.3 && xdotool key --clearmodifiers Escape");
}

std::string wait_for_page(HostProcess& host, const std::string& predicate, const std::string& value) {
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

}  // namespace murmurel::e2e
