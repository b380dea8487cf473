/*
 * Reads a running application's accessibility objects through libatspi and copies them into plain
 * AxNode trees, which the search and text functions then work on without further bus calls.
 * Control starts with start_accessibility_bus(), which initialises libatspi, so it comes before an
 * AccessibleApp is made; connect() then picks the application that document() and the waits read
 * from. pump_until() drives the waiting: it runs the default main context, and in doing so
 * delivers events to on_event(), which fills the focus list and the remembered names. Without that
 * pumping no focus event is recorded.
 */
#include "accessibility_tree.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <sstream>
#include <thread>

namespace murmurel::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Events whose arrival keeps libatspi's cache current, as a screen reader's do.
constexpr const char* kCacheEvents[] = {"object:state-changed", "object:property-change",
                                        "object:children-changed"};
// The full type as it stands in a delivered event. The listener registers the shorter
// "object:state-changed", which covers this one, and on_event() picks it out by exact comparison.
constexpr const char* kFocusEvent = "object:state-changed:focused";
constexpr const char* kNameChangeEvent = "object:property-change:accessible-name";
constexpr const char* kObjectReplacement = "\xef\xbf\xbc";  // U+FFFC, a child's place in a text

using ErrorRef = glib::GErrorPtr;

// Takes a returned string (or nullptr) and frees it.
std::string take(gchar* text) {
  // A null becomes an empty string, so callers of the readers below cannot tell a failed read from
  // an empty value. g_free() accepts null.
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

// Turns each run of blanks into one space and drops those at both ends: "  a \n b " becomes "a b".
std::string collapse_blanks(const std::string& text) {
  std::string out;
  bool blank = false;
  for (const char c : text) {
    const bool is_blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (is_blank) {
      // A blank is held back until the next visible character. Leading blanks are dropped because
      // the output is still empty, trailing ones because no character follows to write them out.
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// An object that fails to answer gives an empty role instead of stopping the read; the wrapper
// exists to free the error.
std::string role_of(AtspiAccessible* object) {
  GError* raw = nullptr;
  std::string role = take(atspi_accessible_get_role_name(object, &raw));
  ErrorRef error(raw);
  return role;
}

std::string name_of(AtspiAccessible* object) {
  GError* raw = nullptr;
  std::string name = take(atspi_accessible_get_name(object, &raw));
  ErrorRef error(raw);
  return name;
}

std::set<std::string> states_of(AtspiAccessible* object) {
  std::set<std::string> out;
  GObjectPtr<AtspiStateSet> set(atspi_accessible_get_state_set(object));
  if (!set) return out;
  GArray* states = atspi_state_set_get_states(set.get());
  if (states == nullptr) return out;
  // The enum class has to be referenced while its nicks are looked up. The nicks, such as
  // "focused", are the strings that AxNode::has() compares with.
  auto* names = static_cast<GEnumClass*>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
  for (guint i = 0; i < states->len; ++i) {
    const GEnumValue* value = g_enum_get_value(names, g_array_index(states, AtspiStateType, i));
    if (value != nullptr) out.insert(value->value_nick);
  }
  g_type_class_unref(names);
  g_array_free(states, TRUE);
  return out;
}

std::map<std::string, std::string> attributes_of(AtspiAccessible* object) {
  std::map<std::string, std::string> out;
  GError* raw = nullptr;
  GHashTable* table = atspi_accessible_get_attributes(object, &raw);
  ErrorRef error(raw);
  if (table == nullptr) return out;
  GHashTableIter it;
  gpointer key = nullptr;
  gpointer value = nullptr;
  g_hash_table_iter_init(&it, table);
  while (g_hash_table_iter_next(&it, &key, &value)) {
    out[static_cast<const char*>(key)] = value != nullptr ? static_cast<const char*>(value) : "";
  }
  g_hash_table_unref(table);
  return out;
}

// Gives an empty string when the object has no Text interface, when the count fails and when there
// are no characters.
std::string text_of(AtspiAccessible* object) {
  GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(object));
  if (!text) return "";
  GError* raw = nullptr;
  const gint count = atspi_text_get_character_count(text.get(), &raw);
  ErrorRef count_error(raw);
  // The wrapper above already owns the error, so raw is compared with null here but not freed.
  if (raw != nullptr || count <= 0) return "";
  raw = nullptr;
  std::string out = take(atspi_text_get_text(text.get(), 0, count, &raw));
  ErrorRef text_error(raw);
  return out;
}

// A child that cannot be fetched is left out, so a position in the result may be lower than the
// child's index on the bus. A count of zero or less gives an empty list.
std::vector<GObjectPtr<AtspiAccessible>> children_of(AtspiAccessible* object) {
  std::vector<GObjectPtr<AtspiAccessible>> out;
  GError* raw = nullptr;
  const gint count = atspi_accessible_get_child_count(object, &raw);
  ErrorRef error(raw);
  for (gint i = 0; i < count; ++i) {
    GError* child_raw = nullptr;
    GObjectPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(object, i, &child_raw));
    ErrorRef child_error(child_raw);
    if (child) out.push_back(std::move(child));
  }
  return out;
}

// Recurses depth first and makes separate calls for each property, so a page that changes during
// the read can leave a mixture of old and new values in one tree.
AxNode read_tree(AtspiAccessible* object) {
  AxNode node;
  node.role = role_of(object);
  node.name = name_of(object);
  GError* raw = nullptr;
  node.description = take(atspi_accessible_get_description(object, &raw));
  ErrorRef error(raw);
  node.states = states_of(object);
  node.attributes = attributes_of(object);
  node.text = text_of(object);
  for (const auto& child : children_of(object)) node.children.push_back(read_tree(child.get()));
  return node;
}

// The first object under `object` with `role`, breadth first, read live.
GObjectPtr<AtspiAccessible> find_live(AtspiAccessible* object, AtspiRole role) {
  std::vector<GObjectPtr<AtspiAccessible>> level;
  // The caller keeps its own reference. The extra one taken here belongs to the wrapper, which
  // releases it or hands it on as the result.
  level.emplace_back(
      GObjectPtr<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(object))));
  // Looks at twelve levels, with the starting object as the first. Going level by level means that
  // an outer match is found before one nested deeper in the tree.
  for (int depth = 0; depth < 12 && !level.empty(); ++depth) {
    std::vector<GObjectPtr<AtspiAccessible>> next;
    for (auto& candidate : level) {
      GError* raw = nullptr;
      const AtspiRole found = atspi_accessible_get_role(candidate.get(), &raw);
      ErrorRef error(raw);
      if (found == role) return std::move(candidate);
      for (auto& child : children_of(candidate.get())) next.push_back(std::move(child));
    }
    level = std::move(next);
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> start_accessibility_bus() {
  // Tested before connecting, so that this case gets a message telling how to run the tests.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    return "no session bus (DBUS_SESSION_BUS_ADDRESS is unset); run the tests inside "
           "dbus-run-session";
  }
  GError* raw = nullptr;
  GObjectPtr<GDBusConnection> session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  if (!session) {
    ErrorRef error(raw);
    return std::string("cannot connect to the session bus: ") + error->message;
  }
  // Asking for the address makes the session bus start at-spi-bus-launcher,
  // which starts the accessibility bus and its registry.
  GVariant* reply = g_dbus_connection_call_sync(
      session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
      G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 30000, nullptr, &raw);
  if (reply == nullptr) {
    ErrorRef error(raw);
    return std::string(
               "the accessibility bus launcher (at-spi-bus-launcher, Debian package at-spi2-core) "
               "did not start: ") +
           error->message;
  }
  const gchar* address = nullptr;
  g_variant_get(reply, "(&s)", &address);
  // The "&s" format lends a pointer into the reply, so the address is copied before the reply is
  // released.
  const std::string bus = address != nullptr ? address : "";
  g_variant_unref(reply);
  if (bus.empty()) return "the accessibility bus launcher gave no bus address";
  atspi_init();
  GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
  raw = nullptr;
  // The count itself is ignored: the call is a probe, and an error from it means that the registry
  // cannot be reached.
  atspi_accessible_get_child_count(desktop.get(), &raw);
  if (raw != nullptr) {
    ErrorRef error(raw);
    return std::string("the accessibility registry on ") + bus +
           " does not answer: " + error->message;
  }
  return std::nullopt;
}

// Pending work is run without blocking, then the condition is tested, about every 20 ms. The
// timeout is not a hard limit, since a slow condition or handler is not interrupted.
bool pump_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    // Tested before the deadline, so even a zero timeout drains the queue and tries the condition
    // once. Calls with a condition that is always true use this to process what is pending.
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string AxNode::attribute(const std::string& key) const {
  const auto found = attributes.find(key);
  return found == attributes.end() ? "" : found->second;
}

// Calls content(), which calls spoken() on the children, so an unnamed object is described by the
// nearest named or textual descendants.
std::string AxNode::spoken() const {
  const std::string named = collapse_blanks(name);
  return named.empty() ? content() : named;
}

std::string AxNode::content() const {
  std::string out;
  std::size_t next_child = 0;
  if (!text.empty()) {
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t mark = text.find(kObjectReplacement, at);
      out += text.substr(at, mark == std::string::npos ? std::string::npos : mark - at);
      if (mark == std::string::npos) break;
      // Marks are paired with children in order. A mark with no child left adds nothing, and
      // children beyond the last mark are not spoken.
      if (next_child < children.size())
        out.append(" ").append(children[next_child++].spoken()).append(" ");
      // The mark takes three bytes in UTF-8, and these offsets count bytes.
      at = mark + 3;
    }
  } else {
    for (const AxNode& child : children) out.append(" ").append(child.spoken()).append(" ");
  }
  return collapse_blanks(out);
}

std::string AxNode::summary() const {
  std::string out = "[" + role + "] '" + name + "'";
  std::vector<std::string> shown;
  for (const std::string& state : states) {
    // The states every drawn object has say nothing.
    if (state != "enabled" && state != "sensitive" && state != "showing" && state != "visible") {
      shown.push_back(state);
    }
  }
  if (!shown.empty()) {
    out += " {";
    for (std::size_t i = 0; i < shown.size(); ++i) out += (i > 0 ? ", " : "") + shown[i];
    out += "}";
  }
  if (!description.empty()) out += " description '" + description + "'";
  return out;
}

std::string AxNode::outline(int depth) const {
  std::string out = std::string(static_cast<std::size_t>(depth) * 2, ' ') + summary() + "\n";
  for (const AxNode& child : children) out += child.outline(depth + 1);
  return out;
}

// The result points into `root`, so the tree must outlive it and must not be changed meanwhile.
// Passing a temporary tree would leave dangling pointers.
std::vector<const AxNode*> find_all_outside(const AxNode& root, const AxPredicate& match,
                                            const AxPredicate& skip) {
  std::vector<const AxNode*> out;
  const std::function<void(const AxNode&)> visit = [&](const AxNode& node) {
    // Tested before the match, so a skipped node is itself left out along with its subtree. An
    // empty `skip` excludes nothing, which find_all() relies on.
    if (skip && skip(node)) return;
    if (match(node)) out.push_back(&node);
    for (const AxNode& child : node.children) visit(child);
  };
  visit(root);
  return out;
}

std::vector<const AxNode*> find_all(const AxNode& root, const AxPredicate& match) {
  return find_all_outside(root, match, nullptr);
}

// The name must be equal, so an empty name finds a node without a name; in FocusEvent::within() an
// empty name accepts any.
const AxNode* find_node(const AxNode& root, const std::string& role, const std::string& name) {
  const auto found = find_all(root, role_is({role}, name));
  return found.empty() ? nullptr : found.front();
}

AxPredicate role_is(std::set<std::string> roles, std::optional<std::string> name) {
  // The roles and the name are moved into the predicate, which can therefore outlive the arguments
  // it was made from.
  return [roles = std::move(roles), name = std::move(name)](const AxNode& node) {
    return roles.count(node.role) != 0 && (!name || node.name == *name);
  };
}

bool is_control(const AxNode& node) {
  static const std::set<std::string> kControls = {
      "push button", "toggle button", "entry", "password text", "combo box",
      "check box",   "radio button",  "link",  "menu item",     "list item",
      "spin button", "slider",        "text"};
  // A "text" object counts only when it has the "editable" state, which keeps static text out of
  // the controls.
  return kControls.count(node.role) != 0 && (node.role != "text" || node.has("editable"));
}

// Role and name must belong to the same object: a button "Save" inside a dialog "Edit" is within
// ("dialog", "Edit") but not within ("dialog", "Save").
bool FocusEvent::within(const std::string& wanted_role, const std::string& wanted_name) const {
  const auto is = [&](const std::string& some_role, const std::string& some_name) {
    return some_role == wanted_role && (wanted_name.empty() || some_name == wanted_name);
  };
  return is(role, name) ||
         std::any_of(ancestors.begin(), ancestors.end(),
                     [&](const auto& ancestor) { return is(ancestor.first, ancestor.second); });
}

std::string FocusEvent::summary() const {
  std::string out = "[" + role + "] '" + name + "'";
  for (const auto& [ancestor_role, ancestor_name] : ancestors) {
    out += " < [" + ancestor_role + "]" + (ancestor_name.empty() ? "" : " '" + ancestor_name + "'");
  }
  return out;
}

AccessibleApp::AccessibleApp(pid_t pid) : pid_(pid) {
  // The listener holds a bare `this`, so the object has to stay at one address until the
  // destructor deregisters it. Copying is deleted for that reason to hold.
  GObjectPtr<AtspiEventListener> listener(
      atspi_event_listener_new(&AccessibleApp::on_event, this, nullptr));
  for (const char* type : kCacheEvents) {
    GError* raw = nullptr;
    atspi_event_listener_register(listener.get(), type, &raw);
    ErrorRef error(raw);
  }
  listeners_.push_back(std::move(listener));
}

AccessibleApp::~AccessibleApp() {
  for (auto& listener : listeners_) {
    // Goes through the same event types as the constructor, since each registration is removed by
    // its own type string.
    for (const char* type : kCacheEvents) {
      GError* raw = nullptr;
      atspi_event_listener_deregister(listener.get(), type, &raw);
      ErrorRef error(raw);
    }
  }
  // Lets libatspi finish with the deregistration before the listener goes.
  pump_until([] { return true; }, std::chrono::milliseconds(0));
}

std::string AccessibleApp::known_name(AtspiAccessible* object) {
  auto known = known_names_.find(object);
  if (known == known_names_.end()) {
    // The map is keyed by address. Holding a reference keeps the object alive, so its address
    // cannot be reused by another object that would then inherit the old name.
    GObjectPtr<AtspiAccessible> held(static_cast<AtspiAccessible*>(g_object_ref(object)));
    known = known_names_.emplace(object, std::make_pair(std::move(held), name_of(object))).first;
  }
  return known->second.second;
}

void AccessibleApp::on_event(AtspiEvent* event, void* self) {
  auto* app = static_cast<AccessibleApp*>(self);
  const std::string type = event->type != nullptr ? event->type : "";
  // Updates objects that are already remembered. Others need nothing here, because known_name()
  // reads the current name when they first take focus.
  if (type == kNameChangeEvent && event->source != nullptr) {
    const auto known = app->known_names_.find(event->source);
    if (known != app->known_names_.end()) known->second.second = name_of(event->source);
  }
  // A detail of 1 means that the state was gained; the object losing focus sends the same type
  // with 0.
  if (type == kFocusEvent && event->detail1 == 1 && event->source != nullptr) {
    FocusEvent focus;
    focus.role = role_of(event->source);
    focus.name = app->known_name(event->source);
    GError* raw = nullptr;
    GObjectPtr<AtspiAccessible> parent(atspi_accessible_get_parent(event->source, &raw));
    ErrorRef error(raw);
    // Walks up to and including the "document web" object, or stops after 60 ancestors. Their
    // names are read live, unlike the focused object's, which comes from the remembered ones.
    for (int depth = 0; parent && depth < 60; ++depth) {
      focus.ancestors.emplace_back(role_of(parent.get()), name_of(parent.get()));
      if (focus.ancestors.back().first == "document web") break;
      GError* next_raw = nullptr;
      // The next parent is fetched while the current one is still held; reset() releases the old
      // one afterwards.
      parent.reset(atspi_accessible_get_parent(parent.get(), &next_raw));
      ErrorRef next_error(next_raw);
    }
    app->focus_events_.push_back(std::move(focus));
  }
  // The callback owns the event it receives. Both branches above fall through to this point, and
  // an early return would leak it.
  g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// The process may join the bus before its page is exposed, so both the process id and a web
// document are required, and the desktop's children are listed again on each try.
bool AccessibleApp::connect(std::chrono::milliseconds timeout) {
  return pump_until(
      [this] {
        GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
        for (auto& app : children_of(desktop.get())) {
          GError* raw = nullptr;
          const guint pid = atspi_accessible_get_process_id(app.get(), &raw);
          ErrorRef error(raw);
          if (raw == nullptr && static_cast<pid_t>(pid) == pid_ &&
              find_live(app.get(), ATSPI_ROLE_DOCUMENT_WEB)) {
            application_ = std::move(app);
            return true;
          }
        }
        return false;
      },
      timeout);
}

AxNode AccessibleApp::document() {
  if (!application_) return AxNode{};
  // Delivers waiting events first, so that libatspi's cache reflects them before the tree is read.
  pump_until([] { return true; }, std::chrono::milliseconds(0));
  // Found anew each time: a reload gives the page a new document object.
  GObjectPtr<AtspiAccessible> document = find_live(application_.get(), ATSPI_ROLE_DOCUMENT_WEB);
  return document ? read_tree(document.get()) : AxNode{};
}

AxNode AccessibleApp::wait_for(const AxPredicate& condition, std::chrono::milliseconds timeout) {
  AxNode tree;
  pump_until(
      [&] {
        // Each try replaces the whole tree, so a condition must not keep node pointers from an
        // earlier call. Before a document exists it is given an empty node.
        tree = document();
        return condition(tree);
      },
      timeout);
  return tree;
}

std::optional<FocusEvent> AccessibleApp::wait_for_focus(
    std::size_t seen, const std::function<bool(const FocusEvent&)>& match,
    std::chrono::milliseconds timeout) {
  std::optional<FocusEvent> found;
  pump_until(
      [&] {
        // Pass the size of focus_events() taken before an action as `seen` to consider just the
        // later events. With 3 recorded, the search starts at index 3, the fourth event.
        for (std::size_t i = seen; i < focus_events_.size(); ++i) {
          if (match(focus_events_[i])) {
            // Copied, because the list can grow and move its elements during later pumping.
            found = focus_events_[i];
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

}  // namespace murmurel::e2e
