// What a Linux screen reader reads from the real window: the accessibility
// tree and the focus events, over AT-SPI (libatspi). The tree is read into
// plain snapshots that the tests query; reading goes through libatspi's
// cache, kept current by the same events a screen reader listens to, so a
// snapshot shows what a screen reader would announce.
#pragma once

#include <atspi/atspi.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/gobject_ptr.hpp"

namespace murmurel::e2e {

using glib::GObjectPtr;

// Connects to the accessibility bus of the session, starting it (the bus
// launcher is activated through the session bus) when it is not running.
// nullopt on success, otherwise why there is none.
std::optional<std::string> start_accessibility_bus();

// Runs the main loop's pending work (D-Bus replies, events) until
// `condition` holds or `timeout` has passed; whether it holds.
bool pump_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// One object of the tree, read at one moment.
struct AxNode {
  std::string role;  // AT-SPI's role name: "push button", "dialog", "list item", ...
  std::string name;
  std::string description;
  std::string text;              // the Text interface's content, children standing as U+FFFC
  std::set<std::string> states;  // "focused", "expanded", "modal", ...
  std::map<std::string, std::string> attributes;
  std::vector<AxNode> children;

  bool has(const std::string& state) const { return states.count(state) != 0; }
  std::string attribute(const std::string& key) const;
  // What a screen reader says for it: its name, or else its content.
  std::string spoken() const;
  // Its text with each child's spoken words in the child's place (or the
  // children's words alone when it has no text), blanks collapsed.
  std::string content() const;
  // "[push button] 'Fernwick HQ' {expandable, focusable}".
  std::string summary() const;
  // This node and its descendants as an indented outline, for failure messages.
  std::string outline(int depth = 0) const;
};

using AxPredicate = std::function<bool(const AxNode&)>;

// Every node under `root` (itself included) for which `match` holds, in tree order.
std::vector<const AxNode*> find_all(const AxNode& root, const AxPredicate& match);
// Like find_all, but does not look into the subtrees for which `skip` holds.
std::vector<const AxNode*> find_all_outside(const AxNode& root, const AxPredicate& match,
                                            const AxPredicate& skip);
// The first node with this role and name, or nullptr.
const AxNode* find_node(const AxNode& root, const std::string& role, const std::string& name);
// Matches nodes by role (any of `roles`) and, when given, exact name.
AxPredicate role_is(std::set<std::string> roles, std::optional<std::string> name = std::nullopt);
// Roles a person operates: what a screen reader lists as controls.
bool is_control(const AxNode& node);

// A focus event as a screen reader gets it: the object and the name it
// announces, with the roles and names of its ancestors. Like a screen reader,
// the listener keeps the name it learned for an object and takes a new one
// only from the object's name-change event, so a label changed without that
// event is announced as it was.
struct FocusEvent {
  std::string role;
  std::string name;
  std::vector<std::pair<std::string, std::string>> ancestors;  // nearest first, up to the document
  // Whether it, or one of its ancestors, has this role (and name, when given).
  bool within(const std::string& role, const std::string& name = "") const;
  std::string summary() const;
};

// The application whose process is `pid`, as seen over the accessibility bus:
// its web document's tree and the focus events of its objects.
class AccessibleApp {
 public:
  explicit AccessibleApp(pid_t pid);
  ~AccessibleApp();
  AccessibleApp(const AccessibleApp&) = delete;
  AccessibleApp& operator=(const AccessibleApp&) = delete;

  // Waits for the application to join the bus with its web document; false on time-out.
  bool connect(std::chrono::milliseconds timeout);
  // The web document's tree now; an empty node when there is none.
  AxNode document();
  // The document's tree once `condition` holds, or the last one read after
  // `timeout` (the caller checks it again and reports what it found).
  AxNode wait_for(const AxPredicate& condition,
                  std::chrono::milliseconds timeout = std::chrono::seconds(60));

  // Focus events so far, oldest first.
  const std::vector<FocusEvent>& focus_events() const { return focus_events_; }
  // The first focus event after the first `seen` for which `match` holds, or nullopt on time-out.
  std::optional<FocusEvent> wait_for_focus(
      std::size_t seen, const std::function<bool(const FocusEvent&)>& match,
      std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  static void on_event(AtspiEvent* event, void* self);

  // The name announced for an object: what it was first read as, then what
  // its name-change events said.
  std::string known_name(AtspiAccessible* object);

  pid_t pid_;
  GObjectPtr<AtspiAccessible> application_;
  std::map<AtspiAccessible*, std::pair<GObjectPtr<AtspiAccessible>, std::string>> known_names_;
  std::vector<GObjectPtr<AtspiEventListener>> listeners_;
  std::vector<FocusEvent> focus_events_;
};

}  // namespace murmurel::e2e
