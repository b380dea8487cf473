// The one seam between the host and its desktop toolkit. Everything above it
// is plain C++; a backend (platform/gtk/ today) implements these few calls.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/assets.hpp"
#include "core/host_config.hpp"
#include "core/result.hpp"
#include "core/window_services.hpp"

namespace murmurel::platform {

// Completion of a script run in the page: its result as JSON text.
using ScriptDone = std::function<void(Result<std::string>)>;

class MainWindow : public WindowServices {
 public:
  virtual void load(std::string_view url) = 0;
  // Runs `script` in the page; `done`, if given, gets the value of the script's
  // last expression (awaited when it is a promise). `done` runs at most once,
  // and only while this window exists.
  virtual void evaluate_script(std::string_view script, ScriptDone done = {}) = 0;
  virtual std::string current_uri() const = 0;
  // Replaces the start-up script for the pages loaded from now on.
  virtual void set_start_script(std::string script) = 0;
  // The toolkit's window object (for the test driver).
  virtual void* native_handle() = 0;
};

struct LaunchSpec {
  const HostConfig* config = nullptr;
  const AssetTable* assets = nullptr;
  std::string start_script;        // injected into the host's own pages before their code
  std::filesystem::path data_dir;  // the web view's data (local storage among it)
  std::filesystem::path cache_dir;
  std::string_view message_handler;  // name under which the page posts calls
  std::function<void(MainWindow&, std::string_view message)> on_message;
  // A call posted with a long text apart from its JSON (see
  // core/page/bridge.js): the JSON, the text, and where its one reply goes.
  std::function<void(MainWindow&, std::string_view message, std::string attached,
                     std::function<void(std::string reply)> reply)>
      on_call_with_text;
  std::function<void(MainWindow&)> on_window_created;
  std::function<void(MainWindow&)> on_load_finished;
  // Called on the main loop every `watch_interval` and soon after a file in
  // `watched_folder` changes, while the window exists.
  std::function<void(MainWindow&)> on_watch;
  std::filesystem::path watched_folder;
  std::chrono::milliseconds watch_interval{2000};
  bool single_instance = true;
};

// Builds the application, creates the main window, loads the start page and
// runs the event loop on this thread until the application ends. Fails when
// the application or the window cannot be made.
Result<int> run_application(const LaunchSpec& launch);

}  // namespace murmurel::platform
