#include "startup/startup.hpp"

#include <glib.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>
#include <thread>

#include "core/bridge.hpp"
#include "core/host_config.hpp"
#include "core/storage_guard.hpp"
#include "platform/platform.hpp"

#ifndef MURMUREL_DEV_SERVER
#define MURMUREL_DEV_SERVER 0
#endif

namespace murmurel {
namespace {

constexpr std::size_t kStartupStack = 8u * 1024u * 1024u;

void* run_work(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

// The report on the local storage, kept current while the app runs: the page
// is told each change, and pages loaded later start from the current one.
class StorageWatch {
 public:
  StorageWatch(StoragePlace place, std::string bridge_script)
      : place_(std::move(place)),
        bridge_script_(std::move(bridge_script)),
        report_(prepare_storage(place_, kWorkspaceEntryKey, std::time(nullptr), KeepCopy::later)) {
    if (report_.keep_pending) keeper_ = std::thread([this] { keep_last_good(place_); });
  }
  ~StorageWatch() {
    if (keeper_.joinable()) keeper_.join();
  }
  StorageWatch(const StorageWatch&) = delete;
  StorageWatch& operator=(const StorageWatch&) = delete;

  std::string start_script() const { return bridge_script_ + storage_page_script(report_); }

  void look(platform::MainWindow& window) {
    // A handle WebKit opened read-only stays so until the app restarts, and
    // the page is told so: nothing is looked at again until then.
    if (report_.fault == StorageFault::needs_restart) return;
    StorageFault now = current_fault(place_);
    // SQLite opens a database it cannot write read-only, and WebKit keeps that
    // handle: once the folder was read-only, saving is back only when no such
    // handle is left. Only then are WebKit's processes looked through.
    if (now == StorageFault::read_only) {
      read_only_seen_ = true;
    } else if (now == StorageFault::none && read_only_seen_) {
      if (held_read_only(place_.database, ::getpid())) {
        now = StorageFault::needs_restart;
      } else {
        read_only_seen_ = false;
      }
    }
    if (now == report_.fault) return;
    report_.fault = now;
    window.set_start_script(start_script());
    window.evaluate_script(storage_update_script(report_));
  }

  // What was put back or set aside at start is told once, to the first page.
  void first_page_shown(platform::MainWindow& window) {
    if (!report_.restored_from_ms && report_.set_aside.empty()) return;
    report_.restored_from_ms.reset();
    report_.set_aside.clear();
    window.set_start_script(start_script());
  }

 private:
  StoragePlace place_;
  std::string bridge_script_;
  StorageReport report_;
  bool read_only_seen_ = report_.fault == StorageFault::read_only;
  std::thread keeper_;  // makes the database the last good copy while the window starts
};

[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(EXIT_FAILURE);
}

}  // namespace

Result<void> run_on_large_stack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return fail("unable to create thread with 8MiB stack");
  pthread_t thread;
  const bool created = pthread_attr_setstacksize(&attributes, kStartupStack) == 0 &&
                       pthread_create(&thread, &attributes, run_work,
                                      const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attributes);
  if (!created) return fail("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  return {};
}

namespace {

BridgeKey draw_bridge_key() {
  Result<BridgeKey> key = BridgeKey::generate();
  if (!key) stop("failed to draw the bridge key from the OS random source: " + key.error());
  return std::move(key).value();
}

// Configuration, assets and grant, built on a thread of their own with a
// known (8 MiB) stack, whatever stack the main thread was given.
StartupParts build_parts() {
  std::optional<Result<StartupParts>> built;
  Result<void> ran = run_on_large_stack([&built] {
    try {
      built.emplace(build_startup_parts(MURMUREL_DEV_SERVER != 0));
    } catch (const std::exception& error) {
      built.emplace(fail(error.what()));
    }
  });
  if (!ran) stop(ran.error());
  if (!built || !built->ok()) stop(built ? built->error() : "building the configuration failed");
  return std::move(*built).value();
}

// The closures hold the bridge, the parts, the storage watch and the window
// by reference: the first three live on run_host's frame until the
// application ends, and the window answers no call after it is gone (its
// pending panels and replies go with it).
platform::LaunchSpec launch_spec(const StartupParts& parts, const std::filesystem::path& data_dir,
                                 const Bridge& bridge, StorageWatch& storage,
                                 const HostHooks& hooks) {
  const std::string identifier(parts.config.identifier);
  platform::LaunchSpec launch;
  launch.config = &parts.config;
  launch.assets = &parts.assets;
  launch.start_script = storage.start_script();
  launch.data_dir = data_dir;
  launch.cache_dir = std::filesystem::path(g_get_user_cache_dir()) / identifier;
  launch.watched_folder = storage_place(data_dir, parts.config).folder;
  launch.on_watch = [&storage](platform::MainWindow& window) { storage.look(window); };
  launch.message_handler = Bridge::kMessageHandler;
  launch.on_message = [&bridge, &parts](platform::MainWindow& window, std::string_view message) {
    const std::string page = window.current_uri();
    bridge.receive(
        message, CallOrigin{parts.config.main_window.label, page}, window,
        [&window](std::string reply) { window.evaluate_script(Bridge::reply_script(reply)); });
  };
  launch.on_call_with_text = [&bridge, &parts](platform::MainWindow& window,
                                               std::string_view message, std::string attached,
                                               std::function<void(std::string)> reply) {
    const std::string page = window.current_uri();
    bridge.receive(message, std::move(attached), CallOrigin{parts.config.main_window.label, page},
                   window, std::move(reply));
  };
  launch.on_window_created = hooks.on_window_created;
  launch.on_load_finished = [&storage, &hooks](platform::MainWindow& window) {
    storage.first_page_shown(window);
    if (hooks.on_load_finished) hooks.on_load_finished(window);
  };
  launch.single_instance = hooks.single_instance;
  return launch;
}

}  // namespace

int run_host(const HostHooks& hooks) {
  BridgeKey key = draw_bridge_key();
  const ServiceRegistry services = host_services();
  const CommandTable commands = host_commands();
  const StartupParts parts = build_parts();
  const std::filesystem::path data_dir =
      std::filesystem::path(g_get_user_data_dir()) / std::string(parts.config.identifier);
  const Bridge bridge(std::move(key), parts.config, parts.grant, commands, services);
  // The local storage is checked and repaired before the page can read it.
  const StoragePlace place = storage_place(data_dir, parts.config);
  if (hooks.on_storage_database) hooks.on_storage_database(place.database);
  StorageWatch storage(place, bridge.page_script());

  // The window keeps a reference to the launch until the application ends.
  const platform::LaunchSpec launch = launch_spec(parts, data_dir, bridge, storage, hooks);
  Result<int> status = platform::run_application(launch);
  if (!status) {
    std::fprintf(stderr, "error while running Murmurel: %s\n", status.error().c_str());
    std::abort();
  }
  return *status;
}

}  // namespace murmurel
