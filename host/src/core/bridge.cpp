/*
 * Turns one JSON message from the page into one call of host code and one JSON reply.
 * Bridge::handle() parses the message, checks key, window and page, joins an attached text to the
 * arguments, then hands them either to a ServiceRegistry operation, picked by the name's prefix,
 * or to a CommandTable command. Once an id is known, results and errors alike leave through a
 * single `send` closure. A Bridge keeps references to its configuration, grant and both tables, so
 * these must outlive it.
 */
#include "bridge.hpp"

#include <glib.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <memory>
#include <optional>

#include "write_file.hpp"

namespace murmurel {
namespace {

constexpr std::string_view kServicePrefix = "plugin:";

// The library's type_name() says just "number" for both kinds, so they are told apart here to make
// the error text precise.
std::string json_type_name(const Json& value) {
  if (value.is_number_integer()) return "integer";
  if (value.is_number_float()) return "floating point number";
  return value.type_name();
}

// GLib counts a NUL byte as invalid; in a text it is the character U+0000.
bool is_valid_utf8(std::string_view text) {
  // Each stretch between NUL bytes is checked by itself: "a\0b" is tested as "a", then "b".
  // Without a further NUL, substr() takes the whole rest and the loop ends there. An empty text
  // counts as valid.
  for (;;) {
    const std::size_t nul = text.find('\0');
    const std::string_view part = text.substr(0, nul);
    if (!g_utf8_validate_len(part.data(), part.size(), nullptr)) return false;
    if (nul == std::string_view::npos) return true;
    text.remove_prefix(nul + 1);
  }
}

// Reads a message that is not well-formed JSON (a lone surrogate escape,
// bytes that are not UTF-8, a cut-off text) as far as it goes, for the call
// id: the top-level "id" member, when a plain value for it came before the
// damage. The page's bridge writes the id first, so a call can be answered
// however its arguments are damaged.
class CallIdReader final : public nlohmann::json_sax<Json> {
 public:
  std::optional<Json> id;
  std::string problem;

  bool null() override { return value(Json(nullptr)); }
  bool boolean(bool v) override { return value(Json(v)); }
  bool number_integer(number_integer_t v) override { return value(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return value(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return value(Json(v)); }
  bool string(string_t& v) override { return value(Json(v)); }
  bool binary(binary_t&) override { return value(Json()); }
  bool start_object(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    // Only keys of the outermost object count. In {"args":{"id":7},"id":3} the first "id" is met
    // at depth 2 and ignored, the second at depth 1 is taken.
    at_id_ = depth_ == 1 && name == "id";
    return true;
  }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    // what() starts with "[json.exception.parse_error.101] ", which says nothing to a reader.
    const std::string_view text = error.what();
    const auto end_of_tag = text.find("] ");
    // Keeps what follows the tag, or the whole text when there is none. Returning false then ends
    // the parse, leaving an id read earlier in place.
    problem = end_of_tag == std::string_view::npos ? text : text.substr(end_of_tag + 2);
    return false;
  }

 private:
  bool value(Json v) {
    if (depth_ == 1 && at_id_) id = std::move(v);
    // The flag covers just the one value after its key, so it is cleared whether or not that value
    // was kept. If "id" is repeated before the damage, the last plain value wins.
    at_id_ = false;
    return true;
  }
  bool open() {
    at_id_ = false;  // an object or a list is no call id
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  // Number of objects and lists open at the moment; 1 means directly inside the outermost one.
  int depth_ = 0;
  bool at_id_ = false;
};

}  // namespace

Result<BridgeKey> BridgeKey::generate() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom() may deliver fewer bytes than asked or be interrupted by a signal, so each round
    // asks for the remainder, and EINTR merely repeats the round. Another error ends generation
    // without a key.
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex.push_back(kHex[byte >> 4]);
    hex.push_back(kHex[byte & 0xf]);
  }
  return BridgeKey(std::move(hex));
}

bool BridgeKey::matches(std::string_view candidate) const {
  if (candidate.size() != hex_.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < hex_.size(); ++i) {
    // Differences are gathered with OR rather than returned at the first one: '3' ^ '1' is 2, and
    // no later equal pair can bring it back to 0. Only a wrong length leaves early.
    difference |= static_cast<unsigned char>(hex_[i] ^ candidate[i]);
  }
  return difference == 0;
}

void CommandTable::add(std::string name, Command command, CommandThread thread) {
  // A second registration under the same name replaces both the command and its thread.
  commands_.insert_or_assign(std::move(name), Entry{std::move(command), thread});
}

const Command* CommandTable::find(std::string_view name) const {
  const auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second.command;
}

CommandThread CommandTable::thread_of(std::string_view name) const {
  const auto it = commands_.find(name);
  // An unknown name reads as the main thread, which does not tell it from a known one; handle()
  // therefore calls find() first.
  return it == commands_.end() ? CommandThread::main : it->second.thread;
}

void ServiceRegistry::add(std::string_view service, std::string_view operation,
                          ServiceOperation handler) {
  // "dialog" and "save" become "plugin:dialog|save", the full name as the page sends it, so find()
  // can look up a call's name without taking it apart.
  std::string name =
      std::string(kServicePrefix) + std::string(service) + "|" + std::string(operation);
  operations_.insert_or_assign(std::move(name), std::move(handler));
}

const ServiceOperation* ServiceRegistry::find(std::string_view call_name) const {
  const auto it = operations_.find(call_name);
  return it == operations_.end() ? nullptr : &it->second;
}

std::string not_allowed_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

std::string not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view what) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(what);
}

// The view stays good only while `args` lives unchanged. An empty string is accepted; a missing
// key and a value of another type give different error texts.
Result<std::string_view> string_arg(const Json& args, std::string_view key,
                                    std::string_view command) {
  const auto it = args.find(key);
  if (it == args.end()) {
    return fail(invalid_args_text(key, command, "missing required key " + std::string(key)));
  }
  if (!it->is_string()) {
    return fail(invalid_args_text(key, command,
                                  "invalid type: " + json_type_name(*it) + ", expected a string"));
  }
  return std::string_view(it->get_ref<const std::string&>());
}

Bridge::Bridge(BridgeKey key, const HostConfig& config, const PermissionGrant& grant,
               const CommandTable& commands, const ServiceRegistry& services)
    : key_(std::move(key)),
      config_(config),
      grant_(grant),
      commands_(commands),
      services_(services) {}

void Bridge::receive(std::string_view message, const CallOrigin& origin, WindowServices& window,
                     std::function<void(std::string reply)> reply) const {
  // No attachment is nullopt, not an empty string, because an attached text may itself be empty
  // and must still count as present.
  handle(message, std::nullopt, origin, window, std::move(reply));
}

void Bridge::receive(std::string_view message, std::string attached, const CallOrigin& origin,
                     WindowServices& window, std::function<void(std::string reply)> reply) const {
  handle(message, std::move(attached), origin, window, std::move(reply));
}

void Bridge::handle(std::string_view message, std::optional<std::string> attached,
                    const CallOrigin& origin, WindowServices& window,
                    std::function<void(std::string reply)> reply) const {
  // Without exceptions, malformed text yields a discarded value, which is tested next. Only then
  // is the message read a second time, to recover its id.
  Json call = Json::parse(message, nullptr, /*allow_exceptions=*/false);
  std::optional<Json> unreadable_id;
  std::string problem;
  if (call.is_discarded()) {
    CallIdReader reader;
    Json::sax_parse(message.begin(), message.end(), &reader);
    if (!reader.id) return;  // no id to answer to
    unreadable_id = std::move(reader.id);
    problem = std::move(reader.problem);
  } else if (!call.is_object() || !call.contains("id")) {
    return;
  }
  // The id may be any JSON value and goes back unchanged, so the page can match the reply to its
  // call.
  const Json id = unreadable_id ? *unreadable_id : call["id"];

  // Holds its own copy of the id and takes over `reply`, since it may run long after handle() has
  // returned. `reply` is empty from here on, so each later exit has to answer through `send`,
  // once.
  auto send = [id, reply = std::move(reply)](Result<Json> outcome) {
    Json out = Json::object();
    out["id"] = id;
    out["ok"] = outcome.ok();
    if (outcome.ok()) {
      out["value"] = std::move(outcome).value();
    } else {
      out["error"] = outcome.error();
    }
    // Escaping to ASCII keeps the reply plain when it is placed in a script. Error texts can carry
    // bytes that are not UTF-8, such as parts of a file path; dump() would throw on them without
    // the replace handler.
    reply(out.dump(-1, ' ', /*ensure_ascii=*/true, Json::error_handler_t::replace));
  };

  if (unreadable_id) {
    send(fail("invalid call: the message is not well-formed JSON (" + problem + ")"));
    return;
  }

  const auto name_it = call.find("name");
  if (name_it == call.end() || !name_it->is_string()) {
    send(fail("invalid call: the command name is missing"));
    return;
  }
  const std::string name = name_it->get<std::string>();

  const auto key_it = call.find("key");
  const bool key_ok = key_it != call.end() && key_it->is_string() &&
                      key_.matches(key_it->get_ref<const std::string&>());
  const bool from_main_window = origin.window_label == config_.main_window.label;
  // Key, window and page must all be right before the arguments are looked at. The three refusals
  // share one text, so the caller does not learn which check failed.
  if (!key_ok || !from_main_window || !config_.is_own_page(origin.page_uri)) {
    send(fail(not_allowed_text(name)));
    return;
  }

  Json args = Json::object();
  // Moved, not copied: an export's whole workspace travels in the arguments.
  if (const auto args_it = call.find("args"); args_it != call.end() && args_it->is_object()) {
    // Arguments that are missing or not an object, such as "args": 5, leave the empty object, and
    // the command itself then reports the key it lacks.
    args = std::move(*args_it);
  }
  const auto attached_it = call.find("attached");
  // The two must come together: a text without an "attached" member has no argument to fill, and a
  // member without a text would leave its argument unset.
  if (attached.has_value() != (attached_it != call.end())) {
    send(fail(attached ? "invalid call: the attached text names no argument"
                       : "invalid call: the attached text is missing"));
    return;
  }
  if (attached) {
    if (!attached_it->is_string()) {
      send(fail("invalid call: the attached text names no argument"));
      return;
    }
    // The JSON parser checks the text of every other argument.
    if (!is_valid_utf8(*attached)) {
      send(fail("invalid call: the attached text is not valid UTF-8"));
      return;
    }
    // An argument already present under that name is overwritten.
    args[attached_it->get_ref<const std::string&>()] = std::move(*attached);
  }

  if (name.starts_with(kServicePrefix)) {
    // The grant is asked before the registry, so a name that is neither granted nor registered is
    // answered as not allowed, rather than as not found.
    if (!grant_.allows(name)) {
      send(fail(not_allowed_text(name)));
      return;
    }
    const ServiceOperation* operation = services_.find(name);
    if (operation == nullptr) {
      send(fail(not_found_text(name)));
      return;
    }
    (*operation)(args, window, std::move(send));
    return;
  }

  const Command* command = commands_.find(name);
  if (command == nullptr) {
    send(fail(not_found_text(name)));
    return;
  }
  if (commands_.thread_of(name) == CommandThread::main) {
    // Runs inside this call, so the reply is delivered before handle() returns.
    send((*command)(args));
    return;
  }
  // The worker owns the arguments and its outcome; only the main loop answers.
  auto outcome = std::make_shared<std::optional<Result<Json>>>();
  // The first closure fills the shared outcome and the second unpacks it without a check, so the
  // second may run only once the first has finished. The command is copied and neither closure
  // captures the Bridge, so the work does not depend on it or its table staying alive.
  window.run_in_background(
      [outcome, command = *command, args = std::move(args)] { outcome->emplace(command(args)); },
      [outcome, send = std::move(send)] { send(std::move(**outcome)); });
}

std::string Bridge::reply_script(std::string_view reply_json) {
  // The JSON is inserted unquoted and read by the page as a JavaScript object literal, so
  // `reply_json` must be complete JSON, as `send` produces it.
  return "window.__murmurelHostReply(" + std::string(reply_json) + ");";
}

CommandTable host_commands() {
  CommandTable table;
  table.add(
      "write_file",
      [](const Json& args) -> Result<Json> {
        // Both arguments are checked before the file is touched, and the path's error is reported
        // first if both are wrong. Success carries no data and is answered with null.
        Result<std::string_view> path = string_arg(args, "path", "write_file");
        if (!path) return fail(path.error());
        Result<std::string_view> contents = string_arg(args, "contents", "write_file");
        if (!contents) return fail(contents.error());
        Result<void> written = write_text_file(*path, *contents);
        if (!written) return fail(written.error());
        return Json(nullptr);
      },
      CommandThread::worker);
  return table;
}

namespace {

constexpr std::string_view kSave = "plugin:dialog|save";

// "options" itself is required, while "defaultPath" and "filters" may be absent or null and then
// keep their defaults. One malformed filter or extension rejects the whole call instead of being
// skipped.
Result<SavePanelOptions> save_options(const Json& args) {
  const auto options_it = args.find("options");
  if (options_it == args.end()) {
    return fail(invalid_args_text("options", kSave, "missing required key options"));
  }
  if (!options_it->is_object()) {
    return fail(invalid_args_text(
        "options", kSave, "invalid type: " + json_type_name(*options_it) + ", expected an object"));
  }
  const Json& options = *options_it;
  SavePanelOptions out;
  if (const auto it = options.find("defaultPath"); it != options.end() && !it->is_null()) {
    if (!it->is_string()) {
      return fail(invalid_args_text("options", kSave, "defaultPath is not a string"));
    }
    out.default_name = it->get<std::string>();
  }
  if (const auto it = options.find("filters"); it != options.end() && !it->is_null()) {
    if (!it->is_array()) return fail(invalid_args_text("options", kSave, "filters is not a list"));
    for (const Json& filter : *it) {
      // For a filter that is not an object, end() merely stands in as a value; the is_object()
      // test comes first in the condition below, so neither iterator is dereferenced then.
      const auto name = filter.is_object() ? filter.find("name") : filter.end();
      const auto extensions = filter.is_object() ? filter.find("extensions") : filter.end();
      if (!filter.is_object() || name == filter.end() || !name->is_string() ||
          extensions == filter.end() || !extensions->is_array()) {
        return fail(
            invalid_args_text("options", kSave, "a filter needs a name and a list of extensions"));
      }
      SaveFilter entry{name->get<std::string>(), {}};
      for (const Json& extension : *extensions) {
        if (!extension.is_string()) {
          return fail(invalid_args_text("options", kSave, "a filter extension is not a string"));
        }
        entry.extensions.push_back(extension.get<std::string>());
      }
      out.filters.push_back(std::move(entry));
    }
  }
  return out;
}

}  // namespace

// Each handler must call `done` once on every path, because that call is the page's reply. The
// window operations ignore their arguments and answer null as soon as the window call returns.
ServiceRegistry host_services() {
  ServiceRegistry services;
  services.add("dialog", "save", [](const Json& args, WindowServices& window, Answer done) {
    Result<SavePanelOptions> options = save_options(args);
    if (!options) {
      done(fail(options.error()));
      return;
    }
    // The panel's callback may run after this handler has returned, so it captures `done` by value
    // and neither `args` nor `window`. A result without a path is no error: the page receives null
    // for it, and a string for a chosen path.
    window.show_save_panel(*options, [done](Result<std::optional<std::string>> chosen) {
      if (!chosen) {
        done(fail(chosen.error()));
      } else if (!chosen->has_value()) {
        done(Json(nullptr));
      } else if (!is_valid_utf8(**chosen)) {
        // The page could not name this path back to write_file without changing it.
        done(fail("the chosen path is not valid UTF-8"));
      } else {
        done(Json(**chosen));
      }
    });
  });
  services.add("window", "start_dragging", [](const Json&, WindowServices& window, Answer done) {
    window.begin_drag();
    done(Json(nullptr));
  });
  services.add("window", "internal_toggle_maximize",
               [](const Json&, WindowServices& window, Answer done) {
                 window.toggle_maximize();
                 done(Json(nullptr));
               });
  return services;
}

}  // namespace murmurel
