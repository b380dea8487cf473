/*
 * Starts the driver with its standard input and output on pipes and exchanges one JSON document
 * per line with it. Requests go out with increasing ids, and one reader turns the output into
 * lines that the event and reply waits share. A line that a wait does not want is queued for a
 * later wait, so events and replies may arrive in any order. The process id doubles as state: it
 * is positive only while the child still has to be reaped.
 */
#include "host_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace murmurel::e2e {

namespace fs = std::filesystem;

HostProcess::HostProcess(const fs::path& home) {
  int in_pipe[2];
  int out_pipe[2];
  // Close-on-exec keeps the parent's ends out of the child; the dup2 copies on 0 and 1 lose the
  // flag and stay open there.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  const std::string log = (home / "host.log").string();
  // Appending lets several starts on the same home share one log.
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);

  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Inherited values are dropped so that each of the two names occurs once in the child's
    // environment.
    if (text.starts_with("XDG_DATA_HOME=") || text.starts_with("XDG_CACHE_HOME=")) continue;
    environment.push_back(text);
  }
  environment.push_back("XDG_DATA_HOME=" + (home / "data").string());
  environment.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  std::vector<char*> envp;
  // These pointers refer into the strings above, so the environment vector must not change from
  // here until the spawn.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string program = MURMUREL_DRIVER;
  std::array<char*, 2> argv{program.data(), nullptr};
  const int spawned =
      posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up the child's ends: while it held the write end of the output pipe, a
  // read would never report that the driver had ended.
  close(in_pipe[0]);
  close(out_pipe[1]);
  to_host_ = in_pipe[1];
  from_host_ = out_pipe[0];
  if (spawned != 0) throw std::runtime_error("cannot start the host driver");
  // This holds for the whole test process: writing to an ended driver then makes write fail, which
  // send reports, instead of killing the tests.
  signal(SIGPIPE, SIG_IGN);
}

HostProcess::~HostProcess() {
  if (to_host_ >= 0) close(to_host_);
  if (pid_ > 0) {
    // Closing its input ends the driver; give it a moment, then make sure.
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      usleep(100 * 1000);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (from_host_ >= 0) close(from_host_);
}

// Complete lines already buffered are returned even past the deadline. Empty means time-out, end
// of output or a read error.
std::optional<Json> HostProcess::read_line(std::chrono::steady_clock::time_point deadline) {
  while (true) {
    const auto newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      const std::string line = buffer_.substr(0, newline);
      // Only the first line leaves the buffer: from {"a":1}, a newline and {"b" the last part
      // stays until its rest arrives.
      buffer_.erase(0, newline + 1);
      Json parsed = Json::parse(line, nullptr, false);
      // Lines that are not JSON are skipped.
      if (parsed.is_discarded()) continue;
      return parsed;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fd{from_host_, POLLIN, 0};
    // A time-out or an interrupted poll goes back to the deadline check, which decides whether to
    // go on.
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[65536];
    const ssize_t got = read(from_host_, chunk, sizeof chunk);
    if (got <= 0) return std::nullopt;  // the host ended
    buffer_.append(chunk, static_cast<size_t>(got));
  }
}

Json HostProcess::wait_event(const std::string& name, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The event may have arrived during an earlier wait, so the queue is searched first, oldest
  // entry first.
  for (auto it = unclaimed_.begin(); it != unclaimed_.end(); ++it) {
    if (it->value("event", "") == name) {
      Json found = *it;
      unclaimed_.erase(it);
      return found;
    }
  }
  while (auto line = read_line(deadline)) {
    if (line->value("event", "") == name) return *line;
    unclaimed_.push_back(*line);
  }
  ADD_FAILURE() << "no \"" << name << "\" event from the host";
  return Json();
}

int HostProcess::send(Json request) {
  const int id = next_id_++;
  request["id"] = id;
  const std::string text = request.dump() + "\n";
  if (write(to_host_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    ADD_FAILURE() << "cannot write to the host";
  }
  return id;
}

Json HostProcess::wait_reply(int id, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (auto it = unclaimed_.begin(); it != unclaimed_.end(); ++it) {
    if (it->contains("id") && (*it)["id"] == id) {
      Json found = *it;
      unclaimed_.erase(it);
      return found;
    }
  }
  while (auto line = read_line(deadline)) {
    if (line->contains("id") && (*line)["id"] == id) return *line;
    unclaimed_.push_back(*line);
  }
  ADD_FAILURE() << "no reply " << id << " from the host";
  // Shaped like an error reply, so call fails its check and returns null.
  return Json{{"ok", false}, {"error", "timed out"}};
}

Json HostProcess::call(Json request, std::chrono::milliseconds timeout) {
  const Json reply = wait_reply(send(std::move(request)), timeout);
  EXPECT_EQ(reply.value("ok", false), true) << reply.dump();
  return reply.value("value", Json());
}

Json HostProcess::eval(const std::string& script, std::chrono::milliseconds timeout) {
  return call(Json{{"op", "eval"}, {"script", script}}, timeout);
}

void HostProcess::wait_for_interface() {
  wait_event("loaded", 60s);
  // 400 rounds of 50 ms take about 20 seconds, inside eval's default 30, so the page can answer
  // false before the wait gives up.
  const Json rendered = eval(R"JS(
    for (let i = 0; i < 400; i++) {
      const root = document.getElementById("root");
      if (root && root.childElementCount > 0) return true;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return false;
  )JS");
  ASSERT_EQ(rendered, true) << "the interface did not render";
}

int HostProcess::quit() {
  send(Json{{"op", "quit"}});
  const int status = wait_exit();
  if (status == -1) ADD_FAILURE() << "the host did not end";
  return status;
}

int HostProcess::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Marks the child as reaped, so the destructor neither waits for nor kills an id the system
      // may have reused.
      pid_ = -1;
      // This is waitpid's raw status: exit code 0 gives 0, but exit code 1 gives 256.
      return status;
    }
    usleep(50 * 1000);
  }
  return -1;
}

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char chunk[4096];
  while (size_t got = fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, got);
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TempDir::TempDir() {
  // mkdtemp replaces the X characters in place, so this has to be a writable array.
  char pattern[] = "/tmp/murmurel-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload reports failures without throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace murmurel::e2e
