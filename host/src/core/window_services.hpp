// What the bridge's services need from the window they act on. The platform
// backend implements it; tests substitute a recording fake.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "result.hpp"

namespace murmurel {

struct SaveFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "json"
};

struct SavePanelOptions {
  std::string default_name;
  std::vector<SaveFilter> filters;
};

// The chosen path, nothing when cancelled, or an error.
using SavePanelDone = std::function<void(Result<std::optional<std::string>>)>;

class WindowServices {
 public:
  virtual ~WindowServices() = default;
  // Shows the save panel modal to the window and calls `done` once when it
  // closes. The window owns the open panel: if the window goes first, the
  // panel closes and `done` is dropped uncalled.
  virtual void show_save_panel(const SavePanelOptions& options, SavePanelDone done) = 0;
  // Starts moving the window with the pointer whose primary button is down.
  virtual void begin_drag() = 0;
  virtual void toggle_maximize() = 0;
  // Runs `work` on a worker thread, then `then` on the main loop once it has
  // ended; `then` is dropped when the window is gone by then.
  virtual void run_in_background(std::function<void()> work, std::function<void()> then) = 0;
};

}  // namespace murmurel
