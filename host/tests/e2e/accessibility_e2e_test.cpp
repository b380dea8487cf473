// The real window as a screen reader meets it: the accessibility tree read
// over AT-SPI in each main state, and the focus events of walks made with
// the keyboard alone. Runs under a display inside a D-Bus session
// (scripts/test uses Xvfb and dbus-run-session); the test starts the
// session's accessibility bus itself.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../file_text.hpp"
#include "accessibility_tree.hpp"
#include "host_process.hpp"
#include "window_actions.hpp"
#include "workspace_entry.hpp"

namespace murmurel::e2e {
namespace {

namespace fs = std::filesystem;

// Also the whole accessible name of the title button. Tests compare it exactly, so the longer
// "Fernwick HQ — workspace settings" button does not count as the title.
const std::string kTitle = "Fernwick HQ";
// Follows the current user's name in the name of the rail button, as in "Tamsin Vale — switch
// user".
const std::string kRailUserSuffix = " \u2014 switch user";
// A button with a pressed state is exposed as a toggle button, so checks that only ask whether
// something is a button accept both roles.
const std::set<std::string> kButtonRoles = {"push button", "toggle button"};

// Whether `said` holds every one of `parts`, in this order.
bool says_in_order(const std::string& said, const std::vector<std::string>& parts) {
  // Where the last match ended. Searching on from here stops two parts from sharing the same text:
  // in "1 users, 1 channels" the second "1" has to be a separate one.
  std::size_t at = 0;
  for (const std::string& part : parts) {
    const std::size_t found = said.find(part, at);
    // An empty string would be found anywhere, so it counts as missing. shown_rows gives "" for an
    // element the page lacks, and such a row must fail the check instead of passing it.
    if (part.empty() || found == std::string::npos) return false;
    at = found + part.size();
  }
  return true;
}

// A message row as the page draws it.
struct ShownRow {
  // The fields hold the page's own text, or "" where the row has no such element.
  std::string author;
  std::string time;
  std::string text;
};

// An item's place in its set: its own attributes, or else its place among `items`.
std::pair<std::string, std::string> position_of(const AxNode& item,
                                                const std::vector<const AxNode*>& items) {
  // Reads the ARIA position attributes first, because they are right even when only part of a set
  // is in the tree. The fallbacks below count what is in `items`, and each applies on its own, so
  // an item may declare one value and have the other counted.
  std::string place = item.attribute("posinset");
  std::string size = item.attribute("setsize");
  if (place.empty()) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Compares addresses, so `item` must be one of the nodes that `items` points to; a copy
      // would leave the place empty. Places count from 1: index 0 becomes "1".
      if (items[i] == &item) place = std::to_string(i + 1);
    }
  }
  if (size.empty()) size = std::to_string(items.size());
  return {place, size};
}

// The list whose items hold `text`, or nullptr.
const AxNode* list_holding(const AxNode& tree, const std::string& text) {
  // The result points into `tree`, so the tree must outlive it. With several matches the first
  // list in find_all's order wins.
  for (const AxNode* list : find_all(tree, role_is({"list"}))) {
    for (const AxNode* item : find_all(*list, role_is({"list item"}))) {
      if (item->spoken().find(text) != std::string::npos) return list;
    }
  }
  return nullptr;
}

// The objects holding the focus, less the document that holds them.
std::vector<const AxNode*> focused_in(const AxNode& tree) {
  // A focused page element can leave the document marked as focused too. Without the role test,
  // callers that expect exactly one focused object would count both.
  return find_all(
      tree, [](const AxNode& node) { return node.has("focused") && node.role != "document web"; });
}

// What a screen reader announces as a dialog: a dialog, an alert dialog
// (AT-SPI's "alert") or a file chooser.
bool is_dialog(const AxNode& node) {
  return node.role == "dialog" || node.role == "alert" || node.role == "file chooser";
}

// Accepts an event on the message area itself or on anything below it. The role test keeps out the
// "Messages" tab, which has the same name but is a button. An ancestor with the role "list" is
// enough too, whatever its name.
bool in_message_list(const FocusEvent& event) {
  const auto named_messages = [](const std::string& role, const std::string& name) {
    return name == "Messages" && kButtonRoles.count(role) == 0;
  };
  if (named_messages(event.role, event.name)) return true;
  for (const auto& [role, name] : event.ancestors) {
    if (named_messages(role, name) || role == "list") return true;
  }
  return false;
}

// Gives each test its own temporary directory, host process and accessibility client, so a
// switched user or an added reaction starts over with the next test. SetUp returns with the
// general channel drawn and the keyboard in the main window, which the key presses below depend
// on.
class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The returned text is the reason the bus could not start. Skipping here also skips the test
    // body, but TearDown still runs, with host_ and app_ null.
    if (const auto why = start_accessibility_bus())
      GTEST_SKIP() << "no accessibility bus: " << *why;
    // GTK leaves its accessibility bridge off while this is set; the host inherits it.
    g_unsetenv("NO_AT_BRIDGE");
    // Must follow the bus start and the unsetenv, since a child process takes its environment at
    // launch, and precede AccessibleApp, which is built from its process id.
    host_ = std::make_unique<HostProcess>(home_.path());
    // Listening from the start, as a screen reader already running would.
    app_ = std::make_unique<AccessibleApp>(host_->pid());
    // The start is awaited in stages: the host's ready event, then the page's interface, then the
    // web document on the accessibility bus. Each depends on the one before, so a failure shows
    // how far the start got.
    host_->wait_event("ready", 60s);
    host_->wait_for_interface();
    ASSERT_TRUE(app_->connect(60s))
        << "the window's web document never appeared on the accessibility bus";
    // The composer is named after the open conversation, so this name shows that the general
    // channel is the one on screen.
    wait_for_composer("Message #general");
    // A fatal failure inside a helper returns only from that helper; the wrapper makes it end
    // SetUp as well. Keys are sent to whichever window has the keyboard, so no test can start
    // without this.
    ASSERT_NO_FATAL_FAILURE(give_main_window_keyboard(*host_));
  }
  void TearDown() override {
    // Prints only for failed tests. The null checks cover a SetUp that ended before the host or
    // the client was made.
    if (HasFailure() && host_) {
      std::cerr << "host log:\n" << testing_support::slurp(home_.path() / "host.log") << "\n";
      if (app_) {
        std::cerr << "focus events:\n";
        const auto& events = app_->focus_events();
        // Shows the last twelve events: with 30 recorded it starts at index 18. The comparison
        // comes first because the sizes are unsigned and 5 - 12 would wrap to a huge index.
        for (std::size_t i = events.size() > 12 ? events.size() - 12 : 0; i < events.size(); ++i) {
          std::cerr << "  " << events[i].summary() << "\n";
        }
      }
    }
    // The client goes before the process it watches. The temporary directory is still there at
    // this point, so the log could be read above.
    app_.reset();
    host_.reset();
  }

  // Waits until a text field with exactly this name is in the tree. The second search turns a
  // timeout into a failure, printed with the tree that was there. It is not fatal, so the caller
  // goes on with that tree.
  AxNode wait_for_composer(const std::string& name) {
    AxNode tree = app_->wait_for(
        [&](const AxNode& root) { return find_node(root, "entry", name) != nullptr; });
    EXPECT_NE(find_node(tree, "entry", name), nullptr) << tree.outline();
    return tree;
  }

  // The tree once a dialog named `title` shows.
  AxNode wait_for_dialog(const std::string& title) {
    // Used for the wait and again for the check after it, so both ask the same question. Any
    // dialog-like role will do here; expect_only_modal_dialog is the one that insists on "dialog".
    const auto shown = [&](const AxNode& root) {
      return !find_all(root, [&](const AxNode& node) {
                return is_dialog(node) && node.name == title;
              }).empty();
    };
    AxNode tree = app_->wait_for(shown);
    EXPECT_TRUE(shown(tree)) << "no dialog named \"" << title << "\":\n" << tree.outline();
    return tree;
  }

  // The dialog is the only one, named by its title and modal, and nothing a
  // person could operate outside it is in the tree.
  static void expect_only_modal_dialog(const AxNode& tree, const std::string& title) {
    const auto dialogs = find_all(tree, is_dialog);
    // Fatal because the next lines index the first dialog. It ends only this helper, so a caller
    // carries on unless it checks for fatal failures.
    ASSERT_EQ(dialogs.size(), 1u) << tree.outline();
    EXPECT_EQ(dialogs[0]->role, "dialog");
    EXPECT_EQ(dialogs[0]->name, title);
    EXPECT_TRUE(dialogs[0]->has("modal")) << dialogs[0]->summary();
    // While a modal dialog is open the page behind it must be hidden from assistive technology
    // too; otherwise a screen reader could wander to buttons that cannot be used.
    const auto outside = find_all_outside(tree, is_control, is_dialog);
    std::string listed;
    for (const AxNode* node : outside) listed += "  " + node->summary() + "\n";
    EXPECT_TRUE(outside.empty()) << outside.size() << " controls outside the dialog \"" << title
                                 << "\" are in the tree:\n"
                                 << listed;
  }

  // The dialog named `title` once it shows, checked as expect_only_modal_dialog does.
  AxNode modal_dialog(const std::string& title) {
    // Returns a copy because the tree is local and a pointer into it would dangle. Without a
    // dialog the result is an empty node, so the caller's lookups find nothing and report that.
    const AxNode tree = wait_for_dialog(title);
    expect_only_modal_dialog(tree, title);
    const auto dialogs = find_all(tree, is_dialog);
    return dialogs.empty() ? AxNode{} : *dialogs.front();
  }

  // Each of `names` is a control of one of `roles` in `root`, named exactly so.
  static void expect_controls(const AxNode& root, const std::set<std::string>& roles,
                              const std::vector<std::string>& names) {
    // Reports each missing name separately and goes on, so one run shows all the names that are
    // wrong. Several controls with the same name are accepted.
    for (const std::string& name : names) {
      const auto found = find_all(root, role_is(roles, name));
      if (!found.empty()) continue;
      // Say what is there instead: the controls whose name starts like this one.
      std::string near;
      for (const AxNode* node : find_all(root, is_control)) {
        // rfind from position 0 is a "starts with" test. A missing "Save changes" lists the
        // controls that begin with "Sav", which brings out a name that gained or lost some words.
        if (node->name.rfind(name.substr(0, 3), 0) == 0) near += "  " + node->summary() + "\n";
      }
      ADD_FAILURE() << "no control named \"" << name << "\"; similar:\n" << near;
    }
  }

  // The control of `role` named `name` has `state` (or, when `held` is false, has not).
  static void expect_state(const AxNode& root, const std::string& role, const std::string& name,
                           const std::string& state, bool held) {
    const AxNode* control = find_node(root, role, name);
    // Guards the dereference below. A missing control is a failure even when `held` is false, so
    // an absent button never passes for a disabled one.
    ASSERT_NE(control, nullptr) << "no " << role << " named \"" << name << "\"";
    EXPECT_EQ(control->has(state), held) << control->summary();
  }

  // Sends a real key press to the window that has the keyboard and does not wait for its effect.
  // Clearing the modifiers keeps a held Shift or Ctrl from changing the key. Combinations are
  // written as in "shift+Tab".
  static void press(const std::string& key) { run("xdotool key --clearmodifiers " + key); }

  // Presses `key` and waits for the focus event that `match` accepts.
  std::optional<FocusEvent> press_for_focus(const std::string& key,
                                            const std::function<bool(const FocusEvent&)>& match) {
    // Counted before the key goes out. Counting afterwards could miss an event that arrives at
    // once, and then the wait would run out; older events lie before this mark and cannot satisfy
    // it.
    const std::size_t seen = app_->focus_events().size();
    press(key);
    return app_->wait_for_focus(seen, match);
  }

  // Presses `key` (Tab by default) until the focus event of a press is one
  // that `match` accepts; the latest focus event counts before any press.
  std::optional<FocusEvent> move_focus_until(const std::function<bool(const FocusEvent&)>& match,
                                             const std::string& key = "Tab", int limit = 60) {
    // A reference to the client's live list, not a copy: its size and last element change as
    // events arrive during the waits below.
    const auto& events = app_->focus_events();
    // Nothing is pressed when the focus is already there, so asking twice for the same place does
    // not move on to the next control of that name.
    if (!events.empty() && match(events.back())) return events.back();
    for (int presses = 0; presses < limit; ++presses) {
      const std::size_t seen = events.size();
      press(key);
      // Any event ends the wait, which keeps the next key from overtaking the focus. The result is
      // ignored on purpose: a press that brings no event only uses up one of the `limit` tries.
      app_->wait_for_focus(seen, [](const FocusEvent&) { return true; });
      // Only the newest event counts. If one press moves the focus twice, what matters is where it
      // came to rest.
      if (events.size() > seen && match(events.back())) return events.back();
    }
    // Records a failure without ending the test; callers wrap the call in ASSERT_TRUE to stop on
    // the empty result.
    ADD_FAILURE() << limit << " presses of " << key << " never brought the focus there; last on "
                  << (events.empty() ? "nothing" : events.back().summary());
    return std::nullopt;
  }

  // Matches the name alone, whatever the role. Where several controls share a name, as the "Switch
  // to" buttons do, it stops at the first one met from the current focus.
  std::optional<FocusEvent> move_focus_to(const std::string& name, const std::string& key = "Tab") {
    return move_focus_until([&](const FocusEvent& event) { return event.name == name; }, key);
  }

  // The message list itself (not the "Messages" tab before it).
  std::optional<FocusEvent> focus_message_list() {
    // Leaves the focus on the container, not on a row; the arrow keys then move among the rows.
    return move_focus_until([](const FocusEvent& event) {
      return event.name == "Messages" && kButtonRoles.count(event.role) == 0;
    });
  }

  std::vector<ShownRow> shown_rows() {
    // Reads the rows from the page itself, in document order, so the tests can compare what a
    // screen reader is told with what is drawn. The question marks turn a missing element into ""
    // instead of an exception in the script.
    const Json rows = host_->eval(R"JS(
      return [...document.querySelectorAll(".message")].map((row) => ({
        author: row.querySelector(".message-author")?.textContent ?? "",
        time: row.querySelector(".message-time")?.textContent ?? "",
        text: row.querySelector(".message-text")?.textContent ?? "",
      }));
    )JS");
    std::vector<ShownRow> out;
    for (const Json& row : rows) out.push_back({row["author"], row["time"], row["text"]});
    return out;
  }

  // Opens the workspace menu from its title with the keyboard.
  void open_workspace_menu_by_keyboard() {
    ASSERT_TRUE(move_focus_to(kTitle));
    // Waits for the focus to land on an entry, not just for the menu to show, since arrow keys
    // sent earlier would still go to the title.
    ASSERT_TRUE(press_for_focus("Return", [](const FocusEvent& event) {
      return event.role == "menu item";
    })) << "Enter on the workspace title put the focus on no menu entry";
  }

  // Chooses `entry` of the open workspace menu with the arrow keys and Enter.
  void choose_menu_entry_by_keyboard(const std::string& entry) {
    // Starts from the entry focused when the menu opened. The final Return is not waited for,
    // because its effect differs by entry: a dialog of the page or a file chooser.
    ASSERT_TRUE(move_focus_to(entry, "Down"));
    press("Return");
  }

  // Members are destroyed in reverse order, so the directory the host was started with is removed
  // last.
  TempDir home_;
  std::unique_ptr<HostProcess> host_;
  std::unique_ptr<AccessibleApp> app_;
};

// Controls that already carry their role and name, as a baseline for the rest.
TEST_F(AccessibilityTest, SeedControlsCarryTheirRolesAndNames) {
  // A snapshot is enough here, because SetUp has already waited for the interface.
  const AxNode tree = app_->document();
  expect_controls(tree, {"push button"},
                  {"Back",
                   "Forward",
                   "History",
                   "Help",
                   "Home",
                   "DMs",
                   "Activity",
                   "Later",
                   "Files",
                   "More",
                   "Theme",
                   "Tamsin Vale" + kRailUserSuffix,
                   kTitle + " \u2014 workspace settings",
                   "Workspace settings",
                   "New message",
                   "Create channel",
                   "Star",
                   "Huddle",
                   "Notifications",
                   "Send",
                   "Send options"});
  expect_controls(tree, {"entry"}, {"Search", "Find a conversation", "Message #general"});
  // Shows that no dialog or alert is open at the start, so one found later was opened by the test.
  EXPECT_TRUE(find_all(tree, is_dialog).empty()) << tree.outline();
}

TEST_F(AccessibilityTest, WorkspaceTitleIsAButtonReportingItsMenuCollapsed) {
  const AxNode tree = app_->document();
  const auto titles = find_all(tree, [](const AxNode& node) { return node.name == kTitle; });
  // Exactly one object may bear the name; a second one, such as a named label inside the button,
  // would be met twice by a screen reader.
  ASSERT_EQ(titles.size(), 1u) << tree.outline();
  EXPECT_EQ(kButtonRoles.count(titles[0]->role), 1u) << "announced as " << titles[0]->summary();
  // "Expandable" tells that the button opens something, "expanded" that it is open now. Collapsed
  // is the first without the second.
  EXPECT_TRUE(titles[0]->has("expandable")) << titles[0]->summary();
  EXPECT_FALSE(titles[0]->has("expanded")) << titles[0]->summary();
}

TEST_F(AccessibilityTest, WorkspaceMenuOpenListsItsEntriesAndTheTitleReportsExpanded) {
  ASSERT_NO_FATAL_FAILURE(open_workspace_menu_by_keyboard());
  const AxNode tree =
      app_->wait_for([](const AxNode& root) { return !find_all(root, role_is({"menu"})).empty(); });
  const AxNode* menu = find_node(tree, "menu", "Workspace menu");
  ASSERT_NE(menu, nullptr) << tree.outline();
  std::vector<std::string> entries;
  for (const AxNode* item : find_all(*menu, role_is({"menu item"}))) entries.push_back(item->name);
  // Compares the whole list, so an added, missing or reordered entry fails as well as a renamed
  // one.
  EXPECT_EQ(entries,
            (std::vector<std::string>{"Workspace settings & logo", "Add user", "Edit / List users",
                                      "Delete user", "Switch user", "Export configuration\u2026",
                                      "Import configuration\u2026"}));
  // Opening the menu must move the focus to its first entry; the arrow keys start from there.
  EXPECT_EQ(app_->focus_events().back().name, "Workspace settings & logo");
  const auto titles = find_all(tree, [](const AxNode& node) { return node.name == kTitle; });
  ASSERT_EQ(titles.size(), 1u) << tree.outline();
  EXPECT_EQ(kButtonRoles.count(titles[0]->role), 1u) << "announced as " << titles[0]->summary();
  EXPECT_TRUE(titles[0]->has("expanded")) << titles[0]->summary();
}

TEST_F(AccessibilityTest, MessageListIsAListWhoseItemsNameAuthorTimeAndText) {
  const std::vector<ShownRow> rows = shown_rows();
  // The seeded channel has three messages. Fatal, because the rows are indexed below.
  ASSERT_EQ(rows.size(), 3u);
  const AxNode tree = app_->document();
  const AxNode* list = list_holding(tree, rows[0].text);
  const AxNode* messages = find_all(tree, [](const AxNode& node) {
                             return node.name == "Messages" && kButtonRoles.count(node.role) == 0;
                           }).front();
  ASSERT_NE(list, nullptr) << "no list holds the messages; the message area reads:\n"
                           << messages->outline();
  const auto items = find_all(*list, role_is({"list item"}));
  ASSERT_EQ(items.size(), rows.size()) << list->outline();
  // Pairs the rows drawn with the list items by index, so the tree must hold them in the same
  // order. The first of three has to report the pair "1", "3".
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_TRUE(says_in_order(items[i]->spoken(), {rows[i].author, rows[i].time, rows[i].text}))
        << "item " << i + 1 << " says \"" << items[i]->spoken() << "\"";
    EXPECT_EQ(position_of(*items[i], items),
              std::make_pair(std::to_string(i + 1), std::to_string(rows.size())));
  }
}

TEST_F(AccessibilityTest, FocusedMessageRowIsAnnouncedWithAuthorTimeTextAndPlace) {
  const std::vector<ShownRow> rows = shown_rows();
  ASSERT_TRUE(focus_message_list());
  // Up enters the list at its newest message.
  const auto focused =
      press_for_focus("Up", [](const FocusEvent& event) { return event.name != "Messages"; });
  ASSERT_TRUE(focused) << "Up in the message list brought no focus event";
  EXPECT_EQ(focused->role, "list item") << focused->summary();
  const AxNode tree = app_->document();
  const auto rows_focused = focused_in(tree);
  ASSERT_EQ(rows_focused.size(), 1u) << tree.outline();
  const AxNode& row = *rows_focused.front();
  // The rows run from oldest to newest, so the last one is where Up enters the list.
  const ShownRow& newest = rows.back();
  EXPECT_TRUE(says_in_order(row.spoken(), {newest.author, newest.time, newest.text}))
      << row.summary() << " says \"" << row.spoken() << "\"";
  const AxNode* list = list_holding(tree, newest.text);
  ASSERT_NE(list, nullptr) << "the focused row is in no list";
  EXPECT_EQ(position_of(row, find_all(*list, role_is({"list item"}))),
            std::make_pair(std::string("3"), std::string("3")));
}

// Beyond 500 messages only the rows near the view are drawn; each still
// tells its place in the whole conversation.
TEST_F(AccessibilityTest, RowsOfAWindowedConversationTellTheirPlaceInTheWhole) {
  // Replaces the general channel's messages with 700, a minute apart and ending at the present.
  // Each raw string stops just after an opening parenthesis so that the storage key can be joined
  // in as a script literal. The reload sits in a timer so that this call can return its result
  // before the page goes away.
  host_->eval(R"JS(
    const state = JSON.parse(localStorage.getItem()JS" +
              kKeyLiteral + R"JS());
    const list = state.messages["channel:c_general"] = [];
    const start = Date.now() - 700 * 60000;
    for (let i = 1; i <= 700; i++) list.push({ id: "m_long_" + i, authorId: "u_odile", text: "Line " + i, ts: start + i * 60000 });
    localStorage.setItem()JS" +
              kKeyLiteral + R"JS(, JSON.stringify(state));
    setTimeout(() => location.reload(), 0);
    return true;
  )JS");
  host_->wait_for_interface();
  wait_for_composer("Message #general");
  // Makes sure that windowing is really in effect; with all the rows drawn, the checks below would
  // pass without testing it.
  ASSERT_EQ(host_->eval("return document.querySelector('.message-window.windowed') !== null;"),
            true);
  ASSERT_TRUE(focus_message_list());
  // The first Up enters at the newest message, the second goes one back, so the order of these
  // numbers matters.
  for (const int place : {700, 699}) {
    const std::string text = "Line " + std::to_string(place);
    press("Up");
    // Waits on the tree and not on a focus event, because the attributes checked below are read
    // from the tree, which has to show the new row by then.
    const AxNode tree = app_->wait_for([&](const AxNode& root) {
      const auto focused = focused_in(root);
      return focused.size() == 1 && focused[0]->spoken().find(text) != std::string::npos;
    });
    const auto focused = focused_in(tree);
    ASSERT_EQ(focused.size(), 1u) << tree.outline();
    EXPECT_NE(focused[0]->spoken().find(text), std::string::npos) << focused[0]->spoken();
    EXPECT_EQ(focused[0]->role, "list item") << focused[0]->summary();
    // Reads the attributes directly. position_of would fall back to counting the rows present,
    // which are only a part of the 700.
    EXPECT_EQ(focused[0]->attribute("posinset"), std::to_string(place)) << focused[0]->summary();
    EXPECT_EQ(focused[0]->attribute("setsize"), "700") << focused[0]->summary();
  }
}

TEST_F(AccessibilityTest, EmojiPickerOpenedByKeyboardTakesTheFocusAndIsALabelledGroup) {
  ASSERT_TRUE(focus_message_list());
  ASSERT_TRUE(
      press_for_focus("Up", [](const FocusEvent& event) { return event.name != "Messages"; }));
  ASSERT_TRUE(move_focus_to("Add reaction"));
  // Kept and checked further down, so that the tree is read even when the focus stayed outside the
  // picker.
  const auto into_picker =
      press_for_focus("Return", [](const FocusEvent& event) { return event.name == "👍"; });
  // This is the last emoji of the picker, so its presence means that the ones before it can be
  // looked up too.
  const AxNode tree =
      app_->wait_for([](const AxNode& root) { return find_node(root, "push button", "⚡"); });
  EXPECT_TRUE(into_picker) << "opening the picker with Enter left the focus on "
                           << app_->focus_events().back().summary();
  expect_controls(tree, {"push button"},
                  {"👍", "👎", "❤️", "😂", "😮", "😢", "🎉",    "🔥", "👏", "🙏",
                   "💯", "✅", "🚀",      "💪", "👀", "😊", "🤔", "😅", "🙌", "⚡"});
  const AxNode* opener = find_node(tree, "push button", "Add reaction");
  ASSERT_NE(opener, nullptr);
  EXPECT_TRUE(opener->has("expanded")) << opener->summary();
  // The picker's own container: it holds the emoji but not the button that opened it.
  const auto groups = find_all(tree, [](const AxNode& node) {
    // Holding both the first and the last emoji rules out containers that are too small, and
    // lacking the opener rules out the message row and everything around it. What is left is the
    // picker's own group, which needs a name.
    return !node.name.empty() && !is_control(node) && find_node(node, "push button", "👍") &&
           find_node(node, "push button", "⚡") && !find_node(node, "push button", "Add reaction");
  });
  EXPECT_FALSE(groups.empty()) << "the emoji lie in no named group:\n" << tree.outline();
}

TEST_F(AccessibilityTest, MessageEditorIsALabelledFieldAndLeavesTheFocusOnItsRow) {
  const std::vector<ShownRow> rows = shown_rows();
  // The test edits the middle message, which must belong to the user the window starts with.
  ASSERT_EQ(rows[1].author, "Tamsin Vale");
  ASSERT_TRUE(focus_message_list());
  // The first Up enters at the third row and the second reaches the middle one, rows[1].
  press("Up");
  ASSERT_TRUE(
      press_for_focus("Up", [](const FocusEvent& event) { return event.name != "Messages"; }));
  ASSERT_TRUE(move_focus_to("Edit message"));
  const auto editing =
      press_for_focus("Return", [](const FocusEvent& event) { return event.role == "entry"; });
  ASSERT_TRUE(editing) << "Enter on \"Edit message\" put the focus in no field";
  // The name must be the label alone; the message being edited belongs in the field's text,
  // checked below.
  EXPECT_EQ(editing->name, "Edit message");
  const AxNode tree = app_->document();
  const AxNode* field = find_node(tree, "entry", "Edit message");
  ASSERT_NE(field, nullptr) << tree.outline();
  EXPECT_TRUE(field->has("multi-line")) << field->summary();
  EXPECT_TRUE(field->has("focused")) << field->summary();
  EXPECT_NE(field->text.find(rows[1].text), std::string::npos) << field->text;
  expect_controls(tree, {"push button"}, {"Cancel", "Save"});
  // Accepts whichever event comes first, so a focus that drops to the page before it returns to
  // the row is caught.
  const auto back = press_for_focus("Escape", [](const FocusEvent&) { return true; });
  ASSERT_TRUE(back) << "Escape in the editor brought no focus event";
  EXPECT_TRUE(in_message_list(*back)) << back->summary();
  EXPECT_EQ(back->role, "list item") << back->summary();
}

TEST_F(AccessibilityTest, CreateChannelDialogNamesEachFieldByItsLabelAlone) {
  click(*host_, "button[title=\"Create channel\"]");
  const AxNode dialog = modal_dialog("Create a channel");
  // Names are compared whole, so a field whose name also took in a hint or its value would not be
  // found.
  expect_controls(dialog, {"entry"}, {"Name", "Topic (optional)"});
  expect_controls(dialog, {"check box"}, {"Make private"});
  expect_controls(dialog, {"push button"}, {"Close", "Cancel", "Create"});
  expect_state(dialog, "entry", "Name", "focused", true);
}

TEST_F(AccessibilityTest, NewMessageDialogListsThePeopleToPick) {
  click(*host_, ".workspace-actions button[title=\"New message\"]");
  const AxNode dialog = modal_dialog("New message");
  EXPECT_NE(
      dialog.content().find("Select one person for a direct message, or several for a group."),
      std::string::npos)
      << dialog.content();
  for (const char* person :
       {"Odile Marsh", "Rufus Penhale", "Juniper Acre", "Casimir Holt", "Wren Ashby"}) {
    // Any kind of control will do, and the name may be part of a longer text, so the entry can
    // also tell a title or a status. Plain text showing the person's name does not count.
    EXPECT_FALSE(find_all(dialog,
                          [&](const AxNode& node) {
                            return is_control(node) &&
                                   node.spoken().find(person) != std::string::npos;
                          })
                     .empty())
        << person << " is no control of the dialog:\n"
        << dialog.outline();
  }
  expect_controls(dialog, {"push button"}, {"Close", "Cancel", "Start message"});
  // Nobody has been picked yet, so there is no one to send to.
  expect_state(dialog, "push button", "Start message", "enabled", false);
}

TEST_F(AccessibilityTest, PeopleManagerListsEachUserWithTheirActions) {
  click(*host_, ".rail-avatar");
  const AxNode dialog = modal_dialog("Manage users");
  expect_controls(dialog, {"push button"}, {"Close", "+ Add user"});
  // Six users are seeded. Each can be edited and deleted, but the current one has no "Switch to",
  // which leaves five.
  EXPECT_EQ(find_all(dialog, role_is({"push button"}, "Switch to")).size(), 5u) << dialog.outline();
  EXPECT_EQ(find_all(dialog, role_is({"push button"}, "Edit")).size(), 6u) << dialog.outline();
  EXPECT_EQ(find_all(dialog, role_is({"push button"}, "Delete")).size(), 6u) << dialog.outline();
}

TEST_F(AccessibilityTest, UserFormNamesEachFieldByItsLabelAlone) {
  click(*host_, ".rail-avatar");
  // Only waits for the manager to open, so that its buttons exist before one is clicked; its own
  // structure is checked in the test above.
  wait_for_dialog("Manage users");
  ASSERT_TRUE(click_button(*host_, "Edit"));  // the first row: Tamsin Vale
  const AxNode dialog = modal_dialog("Edit user");
  expect_controls(dialog, {"entry"}, {"Full name", "Username", "Title"});
  expect_controls(dialog, {"combo box"}, {"Status"});
  expect_controls(dialog, {"push button"}, {"Upload photo", "Cancel", "Save changes", "Close"});
  // Colour swatches may carry a pressed state, so either button role is accepted. Their names
  // include the colour's code, since a screen reader cannot show the colour.
  expect_controls(dialog, kButtonRoles, {"Color #e01e5a", "Color #14b8a6"});
  // Full name is the first field of the form. Its value must be exposed as text and not mixed into
  // the name.
  const AxNode* full_name = find_all(dialog, role_is({"entry"})).front();
  EXPECT_NE(full_name->text.find("Tamsin Vale"), std::string::npos)
      << "the field holds its value as text";
}

TEST_F(AccessibilityTest, WorkspaceSettingsNamesItsFieldByItsLabelAlone) {
  click(*host_, ".workspace-actions button[title=\"Workspace settings\"]");
  const AxNode dialog = modal_dialog("Workspace settings");
  expect_controls(dialog, {"entry"}, {"Workspace name"});
  expect_controls(dialog, {"push button"}, {"Upload image", "Cancel", "Save", "Close"});
}

// Adds the steps from the workspace menu to the native file chooser. After import_file the page
// shows either the confirmation or the error, depending on the contents.
class ImportDialogTest : public AccessibilityTest {
 protected:
  // Chooses `contents`, written to a file, through the workspace menu's import.
  void import_file(const std::string& contents) {
    // Written below the test's own directory, so it is removed along with it.
    const fs::path file = home_.path() / "import.json";
    testing_support::put(file, contents);
    click(*host_, ".workspace-title");
    // Ends only this helper when the entry is missing, so callers wrap import_file in
    // ASSERT_NO_FATAL_FAILURE to stop there too.
    ASSERT_TRUE(click_button(*host_, "Import configuration\u2026"));
    choose_in_file_dialog(*host_, file);
  }
};

TEST_F(ImportDialogTest, ConfirmationIsAModalDialogWithTheSummary) {
  ASSERT_NO_FATAL_FAILURE(import_file(
      R"({"workspace":{"name":"Imported HQ","logo":null},)"
      R"("users":[{"id":"u_a","name":"ada","displayName":"Ada Byron","title":"",)"
      R"("avatarColor":"#36c5f0","status":"active"}],)"
      R"("channels":[{"id":"c_x","name":"lab","topic":"","isPrivate":false,"memberIds":["u_a"]}],)"
      R"("dmGroups":[],"currentUserId":"u_a",)"
      R"("messages":{"channel:c_x":[{"id":"m1","authorId":"u_a","text":"hello","ts":1}]}})"));
  const AxNode dialog = modal_dialog("Load configuration?");
  // The file has one user, one channel, no group and one message. Because each match starts after
  // the last, every number must stand before its own noun: the "0" has to come between "channels"
  // and "group DMs".
  EXPECT_TRUE(says_in_order(
      dialog.content(), {"This replaces your current workspace with", "Imported HQ", "1", "users",
                         "1", "channels", "0", "group DMs", "1", "messages"}))
      << dialog.content();
  expect_controls(dialog, {"push button"}, {"Close", "Cancel", "Load configuration"});
}

TEST_F(ImportDialogTest, FailureIsAModalDialogWithTheReason) {
  ASSERT_NO_FATAL_FAILURE(import_file("this is not JSON"));
  const AxNode dialog = modal_dialog("Couldn't import");
  EXPECT_NE(dialog.content().find("That file isn't valid JSON."), std::string::npos)
      << dialog.content();
  expect_controls(dialog, {"push button"}, {"Close", "OK"});
}

TEST_F(AccessibilityTest, SaveFailureNoticeIsAnAssertiveAlert) {
  // Another entry takes all the room the origin's storage has left, so the
  // workspace's next, larger write is refused.
  const Json filled = host_->eval(R"JS(
    let low = 0, high = 6 * 1024 * 1024;
    while (low < high) {
      const size = Math.ceil((low + high) / 2);
      try { localStorage.setItem("filler", "x".repeat(size)); low = size; } catch { high = size - 1; }
    }
    localStorage.setItem("filler", "x".repeat(low));
    return low;
  )JS");
  // The search keeps `low` at a size that fitted and `high` at the largest still possible.
  // Rounding up makes it end: with 4 and 5 it tries 5, and either bound then closes the gap. A
  // small result would mean that the filler itself was refused, so the later save failure would
  // prove nothing.
  ASSERT_GT(filled.get<long>(), 1'000'000);
  click(*host_, ".composer input");
  // Sending the message makes the stored workspace longer than before, and the full storage
  // refuses the write.
  run("xdotool type --delay 5 'This change does not fit' && xdotool key Return");
  const auto is_notice = [](const AxNode& node) {
    // The containers around the notice hold the same text, so the role picks out the notice
    // itself. An alert may be exposed under either of these roles.
    return node.content().find("Changes aren't being saved.") != std::string::npos &&
           (node.role == "notification" || node.role == "alert");
  };
  const AxNode tree =
      app_->wait_for([&](const AxNode& root) { return !find_all(root, is_notice).empty(); });
  const auto notices = find_all(tree, is_notice);
  ASSERT_EQ(notices.size(), 1u) << tree.outline();
  // Assertive makes a screen reader interrupt what it is saying, which suits a warning that
  // changes may be lost.
  EXPECT_EQ(notices[0]->attribute("live"), "assertive") << notices[0]->summary();
  expect_controls(*notices[0], {"push button"}, {"Export configuration\u2026"});
}

// Key-only walks: after each step the focus must land on something a screen
// reader announces, never fall to the page itself.

TEST_F(AccessibilityTest, SwitchToInThePeopleManagerKeepsTheFocusInTheDialog) {
  ASSERT_TRUE(move_focus_to("Tamsin Vale" + kRailUserSuffix));
  // Waits for the focus to be inside the dialog, so that the Tab presses that follow start there
  // and not in the page behind.
  ASSERT_TRUE(press_for_focus(
      "Return", [](const FocusEvent& event) { return event.within("dialog", "Manage users"); }));
  ASSERT_TRUE(move_focus_to("Switch to"));
  // The new current user's row has no "Switch to", so the button just pressed goes away with the
  // focus on it. Any event is accepted, and the first one must already lie in the dialog.
  const auto after = press_for_focus("Return", [](const FocusEvent&) { return true; });
  ASSERT_TRUE(after) << "the focus left \"Switch to\" without a focus event";
  EXPECT_TRUE(after->within("dialog", "Manage users")) << after->summary();
  const AxNode tree = app_->document();
  EXPECT_NE(find_node(tree, "dialog", "Manage users"), nullptr) << "the dialog closed";
}

TEST_F(AccessibilityTest, RailUserButtonIsAnnouncedWithTheUserSwitchedTo) {
  ASSERT_TRUE(move_focus_to("Tamsin Vale" + kRailUserSuffix));
  ASSERT_TRUE(press_for_focus(
      "Return", [](const FocusEvent& event) { return event.within("dialog", "Manage users"); }));
  ASSERT_TRUE(move_focus_to("Switch to"));  // Odile Marsh's row, the first after the current user's
  press("Return");
  // Waits until the stored state names the new user, so that Escape cannot arrive before the
  // switch is made.
  ASSERT_FALSE(wait_for_page(*host_,
                             "JSON.parse(localStorage.getItem(" + kKeyLiteral +
                                 ")).currentUserId === 'u_odile'",
                             "'switched'")
                   .empty())
      << "Enter on \"Switch to\" did not make Odile Marsh the current user";
  press("Escape");
  app_->wait_for([](const AxNode& root) { return find_all(root, is_dialog).empty(); });
  // Matches the suffix only. With the full name here, a button that still named the old user would
  // use up all the presses; this way it is reached and the check below reports what it said. The
  // size test keeps the subtraction from wrapping and demands some name before the suffix.
  const auto rail = move_focus_until([](const FocusEvent& event) {
    return event.name.size() > kRailUserSuffix.size() &&
           event.name.compare(event.name.size() - kRailUserSuffix.size(), std::string::npos,
                              kRailUserSuffix) == 0;
  });
  ASSERT_TRUE(rail);
  EXPECT_EQ(rail->name, "Odile Marsh" + kRailUserSuffix);
}

// The fixture is a plain test class, so the parameter comes in through the interface. Each
// parameter is a menu entry that opens a dialog.
class MenuDialogEscapeTest : public AccessibilityTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(MenuDialogEscapeTest, EscapeReturnsTheFocusToTheWorkspaceTitle) {
  ASSERT_NO_FATAL_FAILURE(open_workspace_menu_by_keyboard());
  ASSERT_NO_FATAL_FAILURE(choose_menu_entry_by_keyboard(GetParam()));
  // The dialog's title is not the entry's text, and the two user entries open the same dialog.
  wait_for_dialog(std::string(GetParam()) == "Workspace settings & logo" ? "Workspace settings"
                                                                         : "Manage users");
  const auto back = press_for_focus("Escape", [](const FocusEvent&) { return true; });
  ASSERT_TRUE(back) << "Escape closed the dialog without a focus event";
  // The menu entry that opened the dialog is gone by now, so the focus has to go back to the
  // button that opened the menu.
  EXPECT_EQ(back->name, kTitle) << back->summary();
}

INSTANTIATE_TEST_SUITE_P(Entries, MenuDialogEscapeTest,
                         ::testing::Values("Switch user", "Edit / List users",
                                           "Workspace settings & logo"),
                         [](const auto& info) {
                           // Test names may not hold spaces or punctuation, so only letters and
                           // digits are kept: "Edit / List users" becomes "EditListusers". Names
                           // must still differ from each other after this.
                           std::string name;
                           for (const char c : std::string(info.param)) {
                             if (g_ascii_isalnum(c)) name += c;
                           }
                           return name;
                         });

TEST_F(AccessibilityTest, ClosingTheWorkspaceMenuByAClickOutsideReturnsTheFocusToTheTitle) {
  ASSERT_NO_FATAL_FAILURE(open_workspace_menu_by_keyboard());
  // Taken before the click because the focus may come back while the next wait is still watching
  // for the menu to go; the event is then already in the list and is found from this mark.
  const std::size_t seen = app_->focus_events().size();
  click(*host_, ".composer input");  // lands on the layer over the window, outside the menu
  app_->wait_for([](const AxNode& root) { return find_all(root, role_is({"menu"})).empty(); });
  const auto back = app_->wait_for_focus(seen, [](const FocusEvent&) { return true; });
  ASSERT_TRUE(back) << "the menu closed without a focus event";
  EXPECT_EQ(back->name, kTitle) << back->summary();
}

TEST_F(AccessibilityTest, CancellingTheImportFileChooserReturnsTheFocusToTheTitle) {
  ASSERT_NO_FATAL_FAILURE(open_workspace_menu_by_keyboard());
  ASSERT_NO_FATAL_FAILURE(choose_menu_entry_by_keyboard("Import configuration\u2026"));
  const std::size_t seen = app_->focus_events().size();
  ASSERT_NO_FATAL_FAILURE(cancel_file_dialog(*host_));
  // The chooser is a window of its own and may send focus events too. Only events inside the web
  // document tell where the page put the focus.
  const auto back = app_->wait_for_focus(
      seen, [](const FocusEvent& event) { return event.within("document web"); });
  ASSERT_TRUE(back) << "the page took no focus back after the file chooser closed";
  EXPECT_EQ(back->name, kTitle) << back->summary();
}

TEST_F(AccessibilityTest, TakingBackTheOnlyReactionByEnterKeepsTheFocusInTheMessageList) {
  ASSERT_TRUE(focus_message_list());
  ASSERT_TRUE(
      press_for_focus("Up", [](const FocusEvent& event) { return event.name != "Messages"; }));
  ASSERT_TRUE(move_focus_to("Add reaction"));
  press("Return");
  // Waits for the picker to be drawn before tabbing into it.
  app_->wait_for([](const AxNode& root) { return find_node(root, "push button", "🎉"); });
  ASSERT_TRUE(move_focus_to("🎉"));
  press("Return");
  // The chip's name adds the count, which tells it from the "🎉" button in the picker.
  const AxNode tree =
      app_->wait_for([](const AxNode& root) { return find_node(root, "toggle button", "🎉 1"); });
  ASSERT_NE(find_node(tree, "toggle button", "🎉 1"), nullptr)
      << "no pressed chip for the reaction:\n"
      << tree.outline();
  EXPECT_TRUE(find_node(tree, "toggle button", "🎉 1")->has("pressed"));
  ASSERT_TRUE(move_focus_to("🎉 1"));
  // Taking back the only reaction removes the chip while it has the focus. The page must then move
  // the focus itself, or it would fall to the document.
  const auto after = press_for_focus("Return", [](const FocusEvent&) { return true; });
  ASSERT_TRUE(after) << "the chip went without a focus event";
  EXPECT_TRUE(in_message_list(*after)) << after->summary();
  EXPECT_NE(after->role, "document web") << after->summary();
}

TEST_F(AccessibilityTest, TabGoesFromThePageThroughTheWindowButtonsAndBackWithNoNamelessStop) {
  // The last stop in the page before the window's own buttons, so the walk starts at the border
  // between the two.
  ASSERT_TRUE(move_focus_to("Shortcuts"));
  // Where the focus settles on a named object after `key`: a stop on a
  // nameless one never settles.
  const auto lands_on = [&](const std::string& key) {
    // Passes over the document as well, which may report the focus briefly on the way into the
    // page. If no named object follows, the wait runs out and the text below says so.
    const auto event = press_for_focus(key, [](const FocusEvent& event) {
      return !event.name.empty() && event.role != "document web";
    });
    return event ? event->role + " '" + event->name + "'" : std::string("no named object");
  };
  // A key and the stop it must reach, written as lands_on gives it: the role, then the name in
  // quotes.
  struct Step {
    const char* key;
    const char* lands_on;
  };
  // Five steps forward and five back over the same stops. From "Shortcuts" the walk crosses the
  // window buttons and wraps to "Back" and "Forward" in the page, then returns to where it began.
  for (const Step& step :
       {Step{"Tab", "push button 'Close'"}, Step{"Tab", "push button 'Minimise'"},
        Step{"Tab", "push button 'Maximise'"}, Step{"Tab", "push button 'Back'"},
        Step{"Tab", "push button 'Forward'"}, Step{"shift+Tab", "push button 'Back'"},
        Step{"shift+Tab", "push button 'Maximise'"}, Step{"shift+Tab", "push button 'Minimise'"},
        Step{"shift+Tab", "push button 'Close'"}, Step{"shift+Tab", "push button 'Shortcuts'"}}) {
    // Fatal because each step starts where the last one ended; after one wrong stop the rest would
    // fail as well and hide the cause.
    ASSERT_EQ(lands_on(step.key), step.lands_on) << "after " << step.key;
  }
}

}  // namespace
}  // namespace murmurel::e2e
