// Runs the host's test driver as a child process and talks to it over its
// line protocol (see driver_main.cpp).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace murmurel::e2e {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

class HostProcess {
 public:
  // Starts the driver with XDG_DATA_HOME and XDG_CACHE_HOME under `home`.
  explicit HostProcess(const std::filesystem::path& home);
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // Waits for {"event": name}; fails the test on time-out.
  Json wait_event(const std::string& name, std::chrono::milliseconds timeout = 30s);
  // Sends a request and returns its id without waiting.
  int send(Json request);
  // Waits for the reply to `id`.
  Json wait_reply(int id, std::chrono::milliseconds timeout = 30s);
  // Sends and waits; returns the reply's value, failing the test on an error reply.
  Json call(Json request, std::chrono::milliseconds timeout = 30s);
  // Runs an async function body in the page and returns its value.
  Json eval(const std::string& script, std::chrono::milliseconds timeout = 30s);
  // Loads, then waits until the interface has rendered into #root.
  void wait_for_interface();
  // Asks the host to quit and waits for it to end; returns its exit status.
  int quit();
  // Waits for the host to end by itself; its exit status, or -1 on time-out.
  int wait_exit(std::chrono::milliseconds timeout = 10s);

  pid_t pid() const { return pid_; }

 private:
  std::optional<Json> read_line(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int to_host_ = -1;
  int from_host_ = -1;
  int next_id_ = 1;
  std::string buffer_;
  std::deque<Json> unclaimed_;
};

// Runs a shell command and returns its standard output (trailing newline cut).
std::string run(const std::string& command);

// A fresh folder under /tmp, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace murmurel::e2e
