// The host's start-up sequence, shared by the app and its test driver.
#pragma once

#include <filesystem>
#include <functional>

#include "core/result.hpp"

namespace murmurel {

namespace platform {
class MainWindow;
}

// Runs `work` on a new thread with an 8 MiB stack and waits for it.
Result<void> run_on_large_stack(const std::function<void()>& work);

struct HostHooks {
  // Test driver entry points; the app leaves them empty.
  std::function<void(platform::MainWindow&)> on_window_created;
  std::function<void(platform::MainWindow&)> on_load_finished;
  // Told, before the window exists, of the page origin's local-storage database.
  std::function<void(const std::filesystem::path&)> on_storage_database;
  // A second start hands over to the running instance; the test driver opts out.
  bool single_instance = true;
};

// Start-up, then the event loop until the application ends. Start-up failures
// are written to the standard error and end the process.
int run_host(const HostHooks& hooks);

}  // namespace murmurel
