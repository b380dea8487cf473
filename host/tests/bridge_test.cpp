/*
 * Drives the bridge the way the page does: a test hands it a JSON call along with the window label
 * and page address it came from, and reads the JSON replies from a list. Behind the bridge stands
 * a fake window that counts requests and holds back the save panel's answer, so a test decides
 * when the panel closes. The parameterised suites cover who may call what, how a panel's outcome
 * turns into a reply, damaged messages, and long text sent beside its JSON. The last tests look at
 * the key, the page script and the grant by themselves.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/bridge.hpp"

namespace murmurel {
namespace {

// The key the fixture's bridge is built with, and the default in make_call, so a test that names
// no key passes the key check. It has the form of a generated key: 32 lower-case hex digits.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
// A page address the bridge accepts; send uses it unless a test names another.
constexpr const char* kOwnPage = "murmurel://localhost/index.html";

// Records what the services asked of the window; the save panel stays open
// until the test closes it.
class FakeWindow : public WindowServices {
 public:
  // Keeps the callback without calling it, so the call stays unanswered until the test runs
  // pending. A second panel would replace the callback of the first.
  void show_save_panel(const SavePanelOptions& options, SavePanelDone done) override {
    panels.push_back(options);
    pending = std::move(done);
  }
  void begin_drag() override { ++drags; }
  void toggle_maximize() override { ++toggles; }
  // Runs both steps at once on the calling thread, the work first. A command that goes through
  // here has therefore finished by the time receive returns, and tests need no waiting.
  void run_in_background(std::function<void()> work, std::function<void()> then) override {
    work();
    then();
  }

  std::vector<SavePanelOptions> panels;
  // Empty until a panel has been asked for. Calling it before that throws, so tests first check
  // that the panel was opened.
  SavePanelDone pending;
  int drags = 0;
  int toggles = 0;
};

// A call as the page's bridge script sends it, with id 7.
std::string make_call(const std::string& name, Json args, const std::string& key = kKey) {
  // The id is named first and must come out first in the text: NoDamagedCallStaysUnanswered starts
  // its damage right behind it.
  return Json{{"id", 7}, {"name", name}, {"args", std::move(args)}, {"key", key}}.dump();
}

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest()
      : grant_(PermissionGrant::defaults()),
        commands_(host_commands()),
        services_(host_services()),
        bridge_(BridgeKey(kKey), config_, grant_, commands_, services_) {}

  // Sends one message; returns the replies it produced so far.
  std::vector<Json> send(const std::string& message, std::string_view page = kOwnPage,
                         std::string_view label = "main") {
    // CallOrigin takes the label before the page, the reverse of send's own parameters. The
    // callback may run long after send has returned, as it does when a save panel is closed, and
    // then adds to replies_ on its own.
    bridge_.receive(message, CallOrigin{label, page}, window_,
                    [this](std::string reply) { replies_.push_back(Json::parse(reply)); });
    // A copy of the whole list, with the replies to earlier calls of the same test, not just those
    // to this message.
    return replies_;
  }

  static std::string call(const std::string& name, Json args, const std::string& key = kKey) {
    return make_call(name, std::move(args), key);
  }

  HostConfig config_;
  PermissionGrant grant_;
  CommandTable commands_;
  ServiceRegistry services_;
  // Members are built in the order of their declaration, whatever the constructor's list says. The
  // bridge is handed the four members above, so it has to stay below them.
  Bridge bridge_;
  FakeWindow window_;
  std::vector<Json> replies_;
};

// The page and the label stand beside the message because the bridge takes them from the
// CallOrigin and not from the JSON that the page writes.
struct DecisionCase {
  const char* name;
  std::string message;
  std::string page;
  std::string label;
  std::string expected_error;  // empty: the call succeeds with null
};

// Test names, not bytes, in listings.
void PrintTo(const DecisionCase& c, std::ostream* out) {
  *out << c.name;
}

// GoogleTest builds a new fixture for each case, so a case starts with no replies and a bridge of
// its own.
class BridgeDecision : public BridgeTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(BridgeDecision, AnswersOnceWithTheExpectedOutcome) {
  const DecisionCase& c = GetParam();
  const std::vector<Json> replies = send(c.message, c.page, c.label);
  // Exactly one: a call left without a reply fails here, and so does one answered twice.
  ASSERT_EQ(replies.size(), 1u);
  const Json& reply = replies[0];
  EXPECT_EQ(reply["id"], 7);
  if (c.expected_error.empty()) {
    EXPECT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_TRUE(reply["value"].is_null());
  } else {
    EXPECT_EQ(reply["ok"], false);
    EXPECT_EQ(reply["error"], c.expected_error);
  }
}

// Names a folder that should not exist and leaves out the contents. A refusal case that got
// through by mistake would then stop at its arguments, with a different error, and write nothing.
const Json kNoWrite = Json{{"path", "/nonexistent-folder/never-written"}};

// The order of the checks can be read from the errors. A wrong key, page or window gives "not
// allowed by ACL" before the arguments are looked at. With those in order, an ungranted plugin
// operation is still not allowed, while an unknown plain name is "not found", as is a granted
// operation that no service provides. Arguments come last: kNoWrite has a path and is told that
// contents is missing, while the list [1, 2] has no members and fails on path, the first one
// looked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeDecision,
    ::testing::Values(
        DecisionCase{"WrongKey",
                     make_call("write_file", kNoWrite, "ffffffffffffffffffffffffffffffff"),
                     kOwnPage, "main", "Command write_file not allowed by ACL"},
        DecisionCase{"KeyPrefix", make_call("write_file", kNoWrite, "0123456789abcdef"), kOwnPage,
                     "main", "Command write_file not allowed by ACL"},
        DecisionCase{"MissingKey",
                     Json{{"id", 7}, {"name", "write_file"}, {"args", kNoWrite}}.dump(), kOwnPage,
                     "main", "Command write_file not allowed by ACL"},
        DecisionCase{"ForeignPage", make_call("write_file", kNoWrite), "https://example.com/",
                     "main", "Command write_file not allowed by ACL"},
        DecisionCase{"LookalikeHost", make_call("write_file", kNoWrite),
                     "murmurel://localhost.example.com/index.html", "main",
                     "Command write_file not allowed by ACL"},
        DecisionCase{"DevServerInReleaseBuild", make_call("write_file", kNoWrite),
                     "http://127.0.0.1:5180/", "main", "Command write_file not allowed by ACL"},
        DecisionCase{"EmptyPage", make_call("plugin:dialog|save", Json::object()), "", "main",
                     "Command plugin:dialog|save not allowed by ACL"},
        DecisionCase{"OtherWindow", make_call("write_file", kNoWrite), kOwnPage, "second",
                     "Command write_file not allowed by ACL"},
        DecisionCase{"OpenDialog", make_call("plugin:dialog|open", Json::object()), kOwnPage,
                     "main", "Command plugin:dialog|open not allowed by ACL"},
        DecisionCase{"MessageBox", make_call("plugin:dialog|message", Json{{"message", "hi"}}),
                     kOwnPage, "main", "Command plugin:dialog|message not allowed by ACL"},
        DecisionCase{"AskBox", make_call("plugin:dialog|ask", Json::object()), kOwnPage, "main",
                     "Command plugin:dialog|ask not allowed by ACL"},
        DecisionCase{"ConfirmBox", make_call("plugin:dialog|confirm", Json::object()), kOwnPage,
                     "main", "Command plugin:dialog|confirm not allowed by ACL"},
        DecisionCase{"UngrantedWindowOperation", make_call("plugin:window|close", Json::object()),
                     kOwnPage, "main", "Command plugin:window|close not allowed by ACL"},
        DecisionCase{"UnknownCommand", make_call("read_file", Json::object()), kOwnPage, "main",
                     "Command read_file not found"},
        DecisionCase{"CommandNameIsCaseSensitive", make_call("Write_File", kNoWrite), kOwnPage,
                     "main", "Command Write_File not found"},
        DecisionCase{"GrantedButNotProvided", make_call("plugin:app|version", Json::object()),
                     kOwnPage, "main", "Command plugin:app|version not found"},
        DecisionCase{
            "InvalidArguments", make_call("write_file", kNoWrite), kOwnPage, "main",
            "invalid args `contents` for command `write_file`: missing required key contents"},
        DecisionCase{"ArgsNotAnObject", make_call("write_file", Json::array({1, 2})), kOwnPage,
                     "main",
                     "invalid args `path` for command `write_file`: missing required key path"},
        DecisionCase{
            "SaveWithoutOptions", make_call("plugin:dialog|save", Json::object()), kOwnPage, "main",
            "invalid args `options` for command `plugin:dialog|save`: missing required key "
            "options"},
        DecisionCase{
            "SaveWithBadFilters",
            make_call("plugin:dialog|save", Json{{"options", {{"filters", "json"}}}}), kOwnPage,
            "main",
            "invalid args `options` for command `plugin:dialog|save`: filters is not a list"},
        DecisionCase{"StartDragging", make_call("plugin:window|start_dragging", Json::object()),
                     kOwnPage, "main", ""},
        DecisionCase{"ToggleMaximize",
                     make_call("plugin:window|internal_toggle_maximize", Json::object()), kOwnPage,
                     "main", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeTest, RefusedCallsRunNothing) {
  // Three calls with one thing wrong each: the key here, then a foreign page, then a page with no
  // site behind it.
  send(call("plugin:window|start_dragging", Json::object(), "bad"));
  send(call("plugin:window|internal_toggle_maximize", Json::object()), "https://example.com/");
  send(call("plugin:dialog|save", Json{{"options", Json::object()}}), "about:blank");
  EXPECT_EQ(window_.drags, 0);
  EXPECT_EQ(window_.toggles, 0);
  EXPECT_TRUE(window_.panels.empty());
  // Refused calls are still answered, so the page is not left waiting.
  EXPECT_EQ(replies_.size(), 3u);

  // The two window operations again, now with the right key and page. That they count shows the
  // zeros above came from the refusal and not from a misspelt name.
  send(call("plugin:window|start_dragging", Json::object()));
  send(call("plugin:window|internal_toggle_maximize", Json::object()));
  EXPECT_EQ(window_.drags, 1);
  EXPECT_EQ(window_.toggles, 1);
}

TEST_F(BridgeTest, SaveDialogGetsItsOptionsAndAnswersWhenClosed) {
  const Json options = {
      {"defaultPath", "murmurel-fernwick-hq.json"},
      {"filters", Json::array({{{"name", "Murmurel config"}, {"extensions", {"json"}}}})}};
  send(call("plugin:dialog|save", Json{{"options", options}}));
  ASSERT_EQ(window_.panels.size(), 1u);
  // What the page calls defaultPath reaches the window as default_name.
  EXPECT_EQ(window_.panels[0].default_name, "murmurel-fernwick-hq.json");
  ASSERT_EQ(window_.panels[0].filters.size(), 1u);
  EXPECT_EQ(window_.panels[0].filters[0].name, "Murmurel config");
  EXPECT_EQ(window_.panels[0].filters[0].extensions, std::vector<std::string>{"json"});
  // Asynchronous: no answer while the panel is open.
  EXPECT_TRUE(replies_.empty());

  // Closes the panel as the user would. The answer goes out through the callback given to receive,
  // long after that call returned, and the accented letter must survive the way into JSON and
  // back.
  window_.pending(std::optional<std::string>("/home/someone/Caf\xc3\xa9 notes.json"));
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(replies_[0]["ok"], true);
  EXPECT_EQ(replies_[0]["value"], "/home/someone/Caf\xc3\xa9 notes.json");
}

struct PanelOutcome {
  const char* name;
  Result<std::optional<std::string>> outcome;
  // An object marks a failure. That is unambiguous here because a successful save answers with a
  // string or null.
  Json expected;  // the value, or {"error": text}
};

// Test names, not bytes, in listings.
void PrintTo(const PanelOutcome& c, std::ostream* out) {
  *out << c.name;
}

class SavePanelOutcome : public BridgeTest, public ::testing::WithParamInterface<PanelOutcome> {};

TEST_P(SavePanelOutcome, BecomesTheReply) {
  // An empty options object is enough to open a panel; leaving options out altogether is an error,
  // as SaveWithoutOptions shows.
  send(call("plugin:dialog|save", Json{{"options", Json::object()}}));
  // Stops the test before the next line could call an empty function.
  ASSERT_TRUE(window_.pending);
  window_.pending(GetParam().outcome);
  ASSERT_EQ(replies_.size(), 1u);
  const Json& expected = GetParam().expected;
  if (expected.is_object()) {
    EXPECT_EQ(replies_[0]["ok"], false);
    EXPECT_EQ(replies_[0]["error"], expected["error"]);
  } else {
    EXPECT_EQ(replies_[0]["ok"], true);
    EXPECT_EQ(replies_[0]["value"], expected);
  }
}

// Closing the panel without a choice is a success with the value null, not an error. A Linux file
// name may hold bytes that are not UTF-8, such as 0xff, but JSON text cannot carry them, so that
// choice becomes an error. When the panel itself fails, its message reaches the page unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, SavePanelOutcome,
    ::testing::Values(
        PanelOutcome{"Cancelled", std::optional<std::string>(), Json(nullptr)},
        PanelOutcome{"Chosen", std::optional<std::string>("/tmp/out.json"), Json("/tmp/out.json")},
        PanelOutcome{"PathNotUtf8", std::optional<std::string>("/tmp/\xff.json"),
                     Json{{"error", "the chosen path is not valid UTF-8"}}},
        PanelOutcome{"PanelFailed", Result<std::optional<std::string>>(fail("no display")),
                     Json{{"error", "no display"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeTest, MessagesThatCannotBeAnsweredAreDropped) {
  send("not json");
  send("[1, 2]");
  // Well-formed and with the right key, yet dropped: without an id the page could not match a
  // reply to its call.
  send(Json{{"name", "write_file"}, {"key", kKey}}.dump());
  EXPECT_TRUE(replies_.empty());
}

TEST_F(BridgeTest, EveryOtherMessageIsAnsweredWithItsOwnId) {
  // An id may be text as well as a number and comes back in the same type. This call has no name
  // and the next one a number for a name; both are answered all the same.
  send(Json{{"id", "call-1"}, {"key", kKey}}.dump());
  send(Json{{"id", 2}, {"name", 5}, {"key", kKey}}.dump());
  send(Json{{"id", 3}, {"name", "nothing"}}.dump());
  ASSERT_EQ(replies_.size(), 3u);
  EXPECT_EQ(replies_[0]["id"], "call-1");
  EXPECT_EQ(replies_[0]["ok"], false);
  EXPECT_EQ(replies_[1]["id"], 2);
  EXPECT_EQ(replies_[2]["id"], 3);
  // No command is called "nothing", but with the key missing the answer is "not allowed" and not
  // "not found": the key is checked before the name is looked up.
  EXPECT_EQ(replies_[2]["error"], "Command nothing not allowed by ACL");
}

struct MalformedCase {
  const char* name;
  std::string message;
  std::optional<Json> answered_id;  // nullopt: dropped, there is no id to answer
};

void PrintTo(const MalformedCase& c, std::ostream* out) {
  *out << c.name;
}

class MalformedMessage : public BridgeTest, public ::testing::WithParamInterface<MalformedCase> {};

// Just the start of the error is compared. What follows the bracket depends on the kind of damage
// and is left open.
constexpr std::string_view kUnreadable = "invalid call: the message is not well-formed JSON (";

TEST_P(MalformedMessage, IsAnsweredWithAnErrorWhenItsIdCanBeRead) {
  const MalformedCase& c = GetParam();
  send(c.message);
  // A dropped message leaves nothing more to check, and reading replies_[0] below would go past
  // the end of the empty list.
  if (!c.answered_id) {
    EXPECT_TRUE(replies_.empty());
    return;
  }
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(replies_[0]["id"], *c.answered_id);
  EXPECT_EQ(replies_[0]["ok"], false);
  EXPECT_TRUE(replies_[0]["error"].get<std::string>().starts_with(kUnreadable))
      << replies_[0]["error"];
  EXPECT_TRUE(window_.panels.empty());
}

// Ends with the brace that closes the call, which is why the cases that use it leave their outer
// object open. It puts the right key behind the damage.
const std::string kKeyMember = std::string(",\"key\":\"") + kKey + "\"}";

INSTANTIATE_TEST_SUITE_P(
    Bridge, MalformedMessage,
    ::testing::Values(
        MalformedCase{
            "LoneHighSurrogate",
            R"({"id":7,"name":"write_file","args":{"path":"/tmp/a","contents":"\ud800"})" +
                kKeyMember,
            Json(7)},
        MalformedCase{"LoneLowSurrogate",
                      R"({"id":7,"name":"write_file","args":{"contents":"x\udc00y"})" + kKeyMember,
                      Json(7)},
        MalformedCase{
            "SurrogatesReversed",
            R"({"id":7,"name":"write_file","args":{"contents":"\ude00\ud83d"})" + kKeyMember,
            Json(7)},
        MalformedCase{
            "BytesThatAreNotUtf8",
            "{\"id\":8,\"name\":\"write_file\",\"args\":{\"contents\":\"\xff\xfe\"}" + kKeyMember,
            Json(8)},
        MalformedCase{"OverlongUtf8", "{\"id\":9,\"name\":\"write_\xc0\xaf\"}", Json(9)},
        MalformedCase{"RawLineFeedInText", "{\"id\":10,\"name\":\"a\nb\"}", Json(10)},
        MalformedCase{"CutOff", R"({"id":11,"name":"write_file","args":{"contents":"ha)", Json(11)},
        MalformedCase{"CutOffAfterTheId", R"({"id":12)", Json(12)},
        MalformedCase{"TrailingText", R"({"id":13,"name":"write_file"} and more)", Json(13)},
        MalformedCase{"NotANumber", R"({"id":14,"args":{"n":NaN}})", Json(14)},
        MalformedCase{"TextId", R"({"id":"call-15","args":"\ud800"})", Json("call-15")},
        MalformedCase{"LastIdBeforeTheDamage", R"({"id":16,"id":17,"args":"\ud800"})", Json(17)},
        MalformedCase{"IdAfterTheDamage", R"({"args":"\ud800","id":7})", std::nullopt},
        MalformedCase{"IdOnlyInsideTheArguments", R"({"args":{"id":7,"x":"\ud800"}})",
                      std::nullopt},
        MalformedCase{"IdThatIsAnObject", R"({"id":{"n":1},"args":"\ud800"})", std::nullopt},
        MalformedCase{"IdFollowedByABadByte",
                      R"({"id":1)"
                      "\xff",
                      Json(1)},
        MalformedCase{"Empty", "", std::nullopt},
        MalformedCase{"ListWithAnId", R"([{"id":7},"\ud800"])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Every damage the page's bridge could make after the id it writes first, at
// every place of a real call: cut there, a byte that is not UTF-8 put there, or
// a lone surrogate escape put there. Each must be answered, once, with its id.
TEST_F(BridgeTest, NoDamagedCallStaysUnanswered) {
  // The contents mix multi-byte characters, escaped quotes and brackets, so the places tried below
  // fall inside characters and between a backslash and its quote as well as between members.
  const std::string whole = call(
      "write_file", Json{{"path", "/tmp/a.json"}, {"contents", "caf\u00e9 \u2014 {\"x\":[1]}"}});
  const std::size_t after_id = whole.find(',');
  // The text up to the first comma is 7 characters long. If the id were no longer written first,
  // the loop would damage the id itself, so the test stops here.
  ASSERT_EQ(whole.substr(0, after_id), R"({"id":7)");
  // Stops one short of the full length, because a cut at the very end would leave the call whole.
  // The last cut takes off the closing brace.
  for (std::size_t at = after_id; at < whole.size(); ++at) {
    // Between a backslash and its quote, the added escape turns into an escaped backslash followed
    // by plain letters. The quote then ends the text too early, so the message is malformed there
    // too.
    for (const std::string& damaged :
         {whole.substr(0, at), whole.substr(0, at) + "\xff" + whole.substr(at),
          whole.substr(0, at) + "\\ud800" + whole.substr(at)}) {
      // The fixture lives through the whole loop, so replies from the round before have to go
      // before counting.
      replies_.clear();
      send(damaged);
      ASSERT_EQ(replies_.size(), 1u) << damaged;
      EXPECT_EQ(replies_[0]["id"], 7) << damaged;
      EXPECT_EQ(replies_[0]["ok"], false) << damaged;
    }
  }
  EXPECT_TRUE(window_.panels.empty());
}

// A call whose text came apart from its JSON (the page's bridge does this for
// a long text): the JSON names the argument in "attached".
struct AttachedCase {
  const char* name;
  Json header;                          // the call's JSON; id 7
  std::optional<std::string> attached;  // nullopt: posted through the channel
  std::string expected_error;           // empty: the text is written whole
};

void PrintTo(const AttachedCase& c, std::ostream* out) {
  *out << c.name;
}

class AttachedText : public BridgeTest, public ::testing::WithParamInterface<AttachedCase> {};

// A complete write_file call except for contents, which "attached" announces. The test puts its
// own file path in place of the one given here, since that path depends on the process id.
Json attached_call(const std::string& key = kKey) {
  return Json{{"id", 7},
              {"name", "write_file"},
              {"args", {{"path", "@TARGET@"}}},
              {"key", key},
              {"attached", "contents"}};
}

TEST_P(AttachedText, BecomesItsArgumentOrIsRefused) {
  const AttachedCase& c = GetParam();
  // The process id keeps test runs that overlap from using the same file. The cases of one run do
  // share the name, hence the removal both before and after.
  const std::filesystem::path target =
      std::filesystem::temp_directory_path() / ("murmurel-attached-" + std::to_string(::getpid()));
  // A file left from an earlier run would make a refused call look as if it had written.
  std::filesystem::remove(target);
  Json header = c.header;
  if (header.contains("args") && header["args"].is_object()) header["args"]["path"] = target;
  const std::string message = header.dump();
  // With a text the call goes through the overload that takes it separately. Without one it is
  // sent as an ordinary message that still names an attached argument.
  if (c.attached) {
    bridge_.receive(message, *c.attached, CallOrigin{"main", kOwnPage}, window_,
                    [this](std::string reply) { replies_.push_back(Json::parse(reply)); });
  } else {
    send(message);
  }
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(replies_[0]["id"], 7);
  if (c.expected_error.empty()) {
    EXPECT_EQ(replies_[0]["ok"], true) << replies_[0].dump();
    std::ifstream in(target, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    // Compared byte for byte, so a lost NUL, a changed line feed or an escaped quote would show.
    // Cases that expect success must therefore carry a text.
    EXPECT_EQ(written, *c.attached);
  } else {
    EXPECT_EQ(replies_[0]["error"], c.expected_error);
    // A refusal must come before the file is opened for writing: not even an empty file may be
    // left.
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  std::filesystem::remove(target);
}

// Long enough to take several reads and the parser's fast paths; multi-byte
// characters, quotes, line feeds and NUL bytes stay as they are (no escaping).
std::string long_text() {
  std::string text;
  // The NUL is added as a character of its own because a string built from a literal ends at the
  // first NUL. One unit is 19 bytes, so reads in blocks of a power of two end at changing places
  // in it, also in the middle of a character.
  const std::string unit = std::string("Caf\xc3\xa9 \xe2\x80\x94 \"x\"\n\xf0\x9f\x93\x88") + '\0';
  while (text.size() < (3u << 20)) text += unit;
  // Whole units are added until 3 MiB, 3,145,728 bytes, is reached: 165,565 of them make 3,145,735
  // bytes, and the text does not end inside a character.
  return text;
}

// An empty text is still a text and is accepted, unlike one that is missing. In "caf\xe9" the last
// byte opens a three-byte character that never follows, and ed a0 80 is the surrogate U+D800
// written out in three bytes, which UTF-8 does not allow. The wrong key is refused just as for a
// call without attached text.
INSTANTIATE_TEST_SUITE_P(
    Bridge, AttachedText,
    ::testing::Values(AttachedCase{"LongText", attached_call(), long_text(), ""},
                      AttachedCase{"EmptyText", attached_call(), "", ""},
                      AttachedCase{"ReplacesAMemberOfTheSameName",
                                   [] {
                                     Json header = attached_call();
                                     // Both the JSON and the attached text now supply contents;
                                     // the attached one must win.
                                     header["args"]["contents"] = "from the JSON";
                                     return header;
                                   }(),
                                   "attached", ""},
                      AttachedCase{"NotUtf8", attached_call(), "caf\xe9",
                                   "invalid call: the attached text is not valid UTF-8"},
                      AttachedCase{"LoneSurrogateAsUtf8", attached_call(), "\xed\xa0\x80",
                                   "invalid call: the attached text is not valid UTF-8"},
                      AttachedCase{"WrongKey", attached_call("ffffffffffffffffffffffffffffffff"),
                                   "text", "Command write_file not allowed by ACL"},
                      AttachedCase{"NamesNoArgument",
                                   [] {
                                     Json header = attached_call();
                                     header.erase("attached");
                                     return header;
                                   }(),
                                   "text", "invalid call: the attached text names no argument"},
                      AttachedCase{"NameIsNotText",
                                   [] {
                                     Json header = attached_call();
                                     // The member is there but holds a number, which is treated
                                     // like a missing name.
                                     header["attached"] = 1;
                                     return header;
                                   }(),
                                   "text", "invalid call: the attached text names no argument"},
                      AttachedCase{"TextMissing", attached_call(), std::nullopt,
                                   "invalid call: the attached text is missing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeTest, ReplyScriptIsPlainAsciiAndCarriesTheReply) {
  std::string raw;
  // Calls receive directly because send would parse the reply, and this test needs its raw text.
  // The name holds U+2028, which older JavaScript took for a line end inside a string, and an
  // accented letter.
  bridge_.receive(call("nope\xe2\x80\xa8\xc3\xa9", Json::object()), CallOrigin{"main", kOwnPage},
                  window_, [&raw](std::string reply) { raw = reply; });
  // Read as unsigned: where char is signed, a byte from 0x80 up would be negative and pass the
  // comparison.
  for (unsigned char c : raw) EXPECT_LT(c, 0x80);
  const std::string script = Bridge::reply_script(raw);
  EXPECT_EQ(script, "window.__murmurelHostReply(" + raw + ");");
  // Parsing gives the original characters back, so writing the reply in ASCII lost nothing.
  EXPECT_EQ(Json::parse(raw)["error"], "Command nope\xe2\x80\xa8\xc3\xa9 not found");
}

TEST(BridgeKeyTest, IsFreshHexEachRunAndComparedExactly) {
  const Result<BridgeKey> first = BridgeKey::generate();
  const Result<BridgeKey> second = BridgeKey::generate();
  ASSERT_TRUE(first.ok() && second.ok());
  // 32 hex digits stand for 16 bytes.
  EXPECT_EQ(first->text().size(), 32u);
  EXPECT_EQ(first->text().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first->text(), second->text());
  EXPECT_TRUE(first->matches(first->text()));
  EXPECT_FALSE(first->matches(second->text()));
  // A key one digit too long, its first 31 digits and the empty text must all fail, so neither
  // side may count as a prefix of the other.
  EXPECT_FALSE(first->matches(first->text() + "0"));
  EXPECT_FALSE(first->matches(first->text().substr(0, 31)));
  EXPECT_FALSE(first->matches(""));
}

TEST(PageScriptTest, CarriesTheKeyAndTheHandlerName) {
  const HostConfig config;
  const PermissionGrant grant = PermissionGrant::defaults();
  // The tables can stay empty: the script depends on the key and the handler name, not on which
  // commands exist.
  const CommandTable commands;
  const ServiceRegistry services;
  const Bridge bridge(BridgeKey(kKey), config, grant, commands, services);
  const std::string script = bridge.page_script();
  EXPECT_NE(script.find(std::string("const key = \"") + kKey + "\";"), std::string::npos);
  // The window registers its handler under Bridge::kMessageHandler. The script must post to that
  // same name, or no call would arrive.
  EXPECT_NE(script.find("handlers[\"murmurel\"]"), std::string::npos);
  EXPECT_EQ(script.find('@'), std::string::npos) << "a placeholder was left in";
}

TEST(PermissionGrantTest, HoldsTheSaveDialogAndDraggingButNoOtherDialog) {
  const PermissionGrant grant = PermissionGrant::defaults();
  for (const char* allowed : {"plugin:dialog|save", "plugin:window|start_dragging",
                              "plugin:window|internal_toggle_maximize"}) {
    EXPECT_TRUE(grant.allows(allowed)) << allowed;
  }
  // write_file is not in the grant, yet the bridge runs it: plain command names do not go through
  // this list. The last entry, with a space at its end, shows that names are compared exactly.
  for (const char* refused :
       {"plugin:dialog|open", "plugin:dialog|message", "plugin:dialog|ask", "plugin:dialog|confirm",
        "write_file", "plugin:fs|write_file", "plugin:shell|open", "plugin:dialog|save "}) {
    EXPECT_FALSE(grant.allows(refused)) << refused;
  }
  // The set drops repeats, so equal sizes mean that no operation is listed twice.
  const std::set<std::string> unique(grant.operations().begin(), grant.operations().end());
  EXPECT_EQ(unique.size(), grant.operations().size());
}

}  // namespace
}  // namespace murmurel
