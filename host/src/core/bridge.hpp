// The command bridge: calls from the page arrive as JSON text
// {id, name, args, key}; each gets one reply {id, ok, value | error}.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host_config.hpp"
#include "result.hpp"
#include "window_services.hpp"

namespace murmurel {

using Json = nlohmann::ordered_json;
using Answer = std::function<void(Result<Json>)>;

// A synchronous host command: arguments in, answer or error text out.
using Command = std::function<Result<Json>(const Json& args)>;
// A service operation; it answers through `done`, possibly later.
using ServiceOperation = std::function<void(const Json& args, WindowServices& window, Answer done)>;

// Per-run secret that the page's bridge script attaches to every call.
class BridgeKey {
 public:
  // 16 bytes from the OS random source, as 32 hex digits.
  static Result<BridgeKey> generate();
  explicit BridgeKey(std::string hex) : hex_(std::move(hex)) {}
  const std::string& text() const { return hex_; }
  // Compares in time independent of where the texts differ.
  bool matches(std::string_view candidate) const;

 private:
  std::string hex_;
};

// Where a command runs: on the main loop, or on a worker thread for one that
// may block (a file write can wait on a FIFO or a slow disk for as long as it
// likes), its answer still given on the main loop.
enum class CommandThread { main, worker };

class CommandTable {
 public:
  void add(std::string name, Command command, CommandThread thread = CommandThread::main);
  const Command* find(std::string_view name) const;
  CommandThread thread_of(std::string_view name) const;

 private:
  struct Entry {
    Command command;
    CommandThread thread;
  };
  std::map<std::string, Entry, std::less<>> commands_;
};

// Services answer calls named "plugin:<service>|<operation>".
class ServiceRegistry {
 public:
  void add(std::string_view service, std::string_view operation, ServiceOperation handler);
  const ServiceOperation* find(std::string_view call_name) const;

 private:
  std::map<std::string, ServiceOperation, std::less<>> operations_;
};

// Where a call came from.
struct CallOrigin {
  std::string_view window_label;
  std::string_view page_uri;
};

std::string not_allowed_text(std::string_view name);
std::string not_found_text(std::string_view name);
std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view what);

// Reads a required string member of a call's arguments; the view is into `args`.
Result<std::string_view> string_arg(const Json& args, std::string_view key,
                                    std::string_view command);

class Bridge {
 public:
  Bridge(BridgeKey key, const HostConfig& config, const PermissionGrant& grant,
         const CommandTable& commands, const ServiceRegistry& services);

  // Handles one message. `reply` receives the reply's JSON text exactly once
  // for every message that carries an id, also one that is not well-formed
  // JSON when its id comes before the damage (it is answered with an error);
  // a message without a readable id cannot be answered and is dropped.
  void receive(std::string_view message, const CallOrigin& origin, WindowServices& window,
               std::function<void(std::string reply)> reply) const;
  // The same for a call whose long text argument travelled apart from its
  // JSON, as UTF-8 bytes (see page/bridge.js): the JSON names that argument
  // in its "attached" member, and `attached` becomes its value.
  void receive(std::string_view message, std::string attached, const CallOrigin& origin,
               WindowServices& window, std::function<void(std::string reply)> reply) const;

  // The script that hands a reply to the page's bridge.
  static std::string reply_script(std::string_view reply_json);
  // The start-up script injected into the host's own pages: the bridge with
  // its key, and the drag-region handling.
  std::string page_script() const;

  static constexpr std::string_view kMessageHandler = "murmurel";
  // Where, under the asset origin, the page posts a call with its attached
  // text: the JSON in a header, the text as the body.
  static constexpr std::string_view kCallPath = "/.murmurel/call";

 private:
  void handle(std::string_view message, std::optional<std::string> attached,
              const CallOrigin& origin, WindowServices& window,
              std::function<void(std::string reply)> reply) const;

  BridgeKey key_;
  const HostConfig& config_;
  const PermissionGrant& grant_;
  const CommandTable& commands_;
  const ServiceRegistry& services_;
};

// The host's command table: write_file.
CommandTable host_commands();
// The dialog service ("dialog") and the window operations the drag regions use.
ServiceRegistry host_services();

}  // namespace murmurel
