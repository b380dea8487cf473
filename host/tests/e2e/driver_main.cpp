// Test driver: the real host (same start-up, same window, same bridge) plus a
// line protocol on standard input and output through which end-to-end tests
// and the benchmark run scripts in the page and query the window.
//
// In:  {"id": 1, "op": "eval", "script": "<async function body>"}
//      {"id": 2, "op": "size" | "origin" | "page_origin" | "maximized" | "xid" | "windows"
//                     | "policy_requests" | "until_stored_on_disk" | "quit"}
//      {"id": 3, "op": "resize", "width": 500, "height": 300}
// Out: {"id": 1, "ok": true, "value": ...} or {"id": 1, "ok": false, "error": "..."}
//      {"event": "loaded", "uri": "..."} after every finished page load
//
// With --exit-after-paint it prints {"event": "painted", ...} once the
// interface has rendered and a frame has been drawn, with the milliseconds
// from the start of main() to the window, the finished load, the first frame
// after it, the first rendered content and the frame showing it, then quits
// (for the start-up benchmark). With --stay as well it keeps running after
// that line until standard input closes (for the memory figures). With
// --workspace FILE it first stores FILE's JSON as the workspace and reloads,
// and with --stay prints {"event": "stored"} once the page's start-up write
// of it is on the disk.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sqlite3.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "../../bench/paint_times.hpp"
#include "platform/platform.hpp"
#include "product.hpp"
#include "startup/startup.hpp"

namespace {

using Json = nlohmann::ordered_json;
using murmurel::platform::MainWindow;

MainWindow* g_window = nullptr;
bool g_exit_after_paint = false;
bool g_stay = false;
std::string g_workspace;  // JSON text to store before measuring; emptied once stored
bool g_priming = false;   // --workspace given: the run primes a profile
std::filesystem::path g_storage_database;  // the page origin's, as the host names it
bool g_painted = false;
gint64 g_started_us = 0;  // wall clock, to line up with the page's own clock
Json g_phases = Json::object();
// Every navigation and new-window decision the web view asked the host for.
Json g_policy_requests = Json::array();

double elapsed_ms() {
  return static_cast<double>(g_get_real_time() - g_started_us) / 1000.0;
}

void emit(const Json& line) {
  const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

GtkWindow* gtk_window() {
  return GTK_WINDOW(g_window->native_handle());
}

void answer(const Json& id, bool ok, Json value) {
  Json out = Json::object();
  out["id"] = id;
  out["ok"] = ok;
  out[ok ? "value" : "error"] = std::move(value);
  emit(out);
}

// Notes each navigation and new-window decision as the web view asks for it,
// before the host's handler answers, so that a test knows a refusal is done.
gboolean note_policy_request(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 3) return TRUE;
  const auto type = static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&values[2]));
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return TRUE;
  auto* decision = WEBKIT_NAVIGATION_POLICY_DECISION(g_value_get_object(&values[1]));
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(decision);
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  g_policy_requests.push_back(Json{
      {"type", type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? "new window" : "navigation"},
      {"uri", uri != nullptr ? uri : ""}});
  return TRUE;  // keeps the hook
}

// Each local-storage entry of the page's origin as WebKit has put it on the
// disk: its key and the byte length of its value. WebKit commits local
// storage a moment after setItem returns, and a process ended before then
// loses the write.
Json stored_on_disk() {
  Json out = Json::object();
  sqlite3* db = nullptr;
  const std::string uri = "file:" + g_storage_database.string() + "?mode=ro";
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, length(value) FROM ItemTable", -1, &statement,
                           nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        if (key != nullptr) out[key] = sqlite3_column_int64(statement, 1);
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return out;
}

// The length of each local-storage entry the page holds; with the start-up
// write awaited, null until that write (made in slices after the page's first
// frame) is done.
std::string stored_lengths_script(bool after_start_write) {
  std::string script =
      after_start_write
          ? R"JS(if (performance.getEntriesByName("murmurel:sliced-write").length === 0) return null;)JS"
          : "";
  return script +
         R"JS(return Object.fromEntries(Object.keys(localStorage).map((key) => [key, localStorage.getItem(key).length]));)JS";
}

// A wait for the page's local storage to reach the disk.
struct DiskWait {
  bool after_start_write;  // also until the page's start-up write is done
  std::function<void()> done;
};

// Calls `wait.done` once every local-storage entry the page holds is on the
// disk, compared by length (WebKit keeps an 8-bit text at one byte a
// character, any other at two). Asks again every 100 ms until then.
void when_on_disk(DiskWait wait) {
  const std::string script = stored_lengths_script(wait.after_start_write);
  g_window->evaluate_script(
      script, [wait = std::move(wait)](murmurel::Result<std::string> result) mutable {
        const Json lengths = result ? Json::parse(*result, nullptr, false) : Json();
        if (lengths.is_object()) {
          const Json disk = stored_on_disk();
          const bool all_there =
              std::all_of(lengths.items().begin(), lengths.items().end(), [&](const auto& entry) {
                const long long bytes = disk.value(entry.key(), -1LL);
                const long long characters = entry.value().template get<long long>();
                return bytes == characters || bytes == 2 * characters;
              });
          if (all_there) {
            wait.done();
            return;
          }
        }
        g_timeout_add(
            100,
            [](gpointer data) {
              when_on_disk(std::move(*std::unique_ptr<DiskWait>(static_cast<DiskWait*>(data))));
              return G_SOURCE_REMOVE;
            },
            new DiskWait(std::move(wait)));
      });
}

// The text of `window`'s focused entry, or nullptr when no entry has its focus.
const gchar* focused_entry_text(GtkWindow* window) {
  GtkWidget* focus = gtk_window_get_focus(window);
  return focus != nullptr && GTK_IS_ENTRY(focus) ? gtk_entry_get_text(GTK_ENTRY(focus)) : nullptr;
}

// GTK's file chooser takes a typed location as its choice only once the
// typing has paused for a moment, and then tells so with "selection-changed";
// a Return before that is not an answer. Keeps, on the chooser, what its
// entry held at the latest such signal.
void watch_chooser(GtkWindow* window) {
  if (g_object_get_data(G_OBJECT(window), "e2e-watched") != nullptr) return;
  g_object_set_data(G_OBJECT(window), "e2e-watched", GINT_TO_POINTER(1));
  g_signal_connect(window, "selection-changed", G_CALLBACK(+[](GtkWindow* chooser, gpointer) {
                     const gchar* text = focused_entry_text(chooser);
                     g_object_set_data_full(G_OBJECT(chooser), "e2e-settled",
                                            g_strdup(text != nullptr ? text : ""), g_free);
                   }),
                   nullptr);
}

// The process's shown top-level windows (the main window and any dialog over
// it): what a test waits on before it gives one keys, since a key sent before
// GTK has made the window active, or its entry focused, may be lost.
Json shown_windows() {
  Json out = Json::array();
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL ||
        !gtk_widget_get_mapped(GTK_WIDGET(window)) || surface == nullptr) {
      continue;
    }
    const gchar* title = gtk_window_get_title(window);
    Json shown{{"title", title != nullptr ? title : ""},
               {"xid", GDK_WINDOW_XID(surface)},
               {"active", gtk_window_is_active(window) != FALSE},
               {"alert", GTK_IS_MESSAGE_DIALOG(window) != FALSE}};
    GtkWidget* focus = gtk_window_get_focus(window);
    if (focus != nullptr) shown["focus"] = G_OBJECT_TYPE_NAME(focus);
    if (const gchar* text = focused_entry_text(window)) shown["entry"] = text;
    if (GTK_IS_FILE_CHOOSER(window)) {
      watch_chooser(window);
      const auto* settled =
          static_cast<const gchar*>(g_object_get_data(G_OBJECT(window), "e2e-settled"));
      if (settled != nullptr) shown["settled"] = settled;
    }
    out.push_back(std::move(shown));
  }
  g_list_free(windows);
  return out;
}

void handle(const std::string& line) {
  Json request = Json::parse(line, nullptr, false);
  if (!request.is_object()) return;
  const Json id = request.value("id", Json());
  const std::string op = request.value("op", "");
  if (g_window == nullptr) {
    answer(id, false, "the window is not ready");
  } else if (op == "eval") {
    g_window->evaluate_script(request.value("script", ""),
                              [id](murmurel::Result<std::string> result) {
                                if (!result) {
                                  answer(id, false, result.error());
                                  return;
                                }
                                answer(id, true, Json::parse(*result, nullptr, false));
                              });
  } else if (op == "size") {
    int width = 0;
    int height = 0;
    gtk_window_get_size(gtk_window(), &width, &height);
    answer(id, true, Json{{"width", width}, {"height", height}});
  } else if (op == "origin") {
    int x = 0;
    int y = 0;
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(gtk_window()));
    if (window != nullptr) gdk_window_get_origin(window, &x, &y);
    answer(id, true, Json{{"x", x}, {"y", y}});
  } else if (op == "page_origin") {
    // Where the page's (0, 0) is on the screen, for pointer events.
    int x = 0;
    int y = 0;
    GtkWidget* overlay = gtk_bin_get_child(GTK_BIN(gtk_window()));
    GtkWidget* page = overlay != nullptr ? gtk_bin_get_child(GTK_BIN(overlay)) : nullptr;
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(gtk_window()));
    if (page != nullptr && window != nullptr) {
      int left = 0;
      int top = 0;
      gdk_window_get_origin(window, &left, &top);
      gtk_widget_translate_coordinates(page, GTK_WIDGET(gtk_window()), 0, 0, &x, &y);
      x += left;
      y += top;
    }
    answer(id, true, Json{{"x", x}, {"y", y}});
  } else if (op == "maximized") {
    answer(id, true, gtk_window_is_maximized(gtk_window()) != FALSE);
  } else if (op == "xid") {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(gtk_window()));
    answer(id, true, window != nullptr ? Json(GDK_WINDOW_XID(window)) : Json());
  } else if (op == "until_stored_on_disk") {
    when_on_disk({false, [id] { answer(id, true, true); }});
  } else if (op == "policy_requests") {
    answer(id, true, g_policy_requests);
  } else if (op == "windows") {
    answer(id, true, shown_windows());
  } else if (op == "resize") {
    gtk_window_resize(gtk_window(), request.value("width", 1), request.value("height", 1));
    answer(id, true, nullptr);
  } else if (op == "quit") {
    answer(id, true, nullptr);
    g_application_quit(g_application_get_default());
  } else {
    answer(id, false, "unknown op " + op);
  }
}

gboolean on_stdin(GIOChannel* channel, GIOCondition condition, gpointer) {
  if ((condition & G_IO_IN) != 0) {
    gchar* text = nullptr;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &text, &length, nullptr, nullptr);
    if (status == G_IO_STATUS_NORMAL && text != nullptr) {
      std::string line(text, length);
      g_free(text);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      handle(line);
      return TRUE;
    }
    g_free(text);
    if (status == G_IO_STATUS_AGAIN) return TRUE;
  }
  // The test went away: end with it.
  g_application_quit(g_application_get_default());
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--exit-after-paint") == 0) g_exit_after_paint = true;
    if (std::strcmp(argv[i], "--stay") == 0) g_stay = true;
    if (std::strcmp(argv[i], "--workspace") == 0 && i + 1 < argc) {
      gchar* text = nullptr;
      if (!g_file_get_contents(argv[++i], &text, nullptr, nullptr)) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 1;
      }
      g_workspace = text;
      g_priming = true;
      g_free(text);
    }
  }
  g_started_us = g_get_real_time();
  murmurel::HostHooks hooks;
  hooks.single_instance = false;
  hooks.on_storage_database = [](const std::filesystem::path& database) {
    g_storage_database = database;
  };
  hooks.on_window_created = [](MainWindow& window) {
    g_window = &window;
    g_phases["window"] = elapsed_ms();
    if (g_exit_after_paint) return;
    g_signal_add_emission_hook(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0,
                               &note_policy_request, nullptr, nullptr);
    GIOChannel* channel = g_io_channel_unix_new(0);
    g_io_add_watch(channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin,
                   nullptr);
    g_io_channel_unref(channel);
    emit(Json{{"event", "ready"}});
  };
  hooks.on_load_finished = [](MainWindow& window) {
    if (g_exit_after_paint) {
      if (!g_workspace.empty()) {
        window.evaluate_script(
            murmurel::bench::store_workspace_script(murmurel::product::kStorageKey, g_workspace));
        g_workspace.clear();
        return;
      }
      if (g_painted) return;
      g_painted = true;
      g_phases["loaded"] = elapsed_ms();
      window.evaluate_script(
          murmurel::bench::kPaintTimesScript, [](murmurel::Result<std::string> times) {
            const Json page = times ? Json::parse(*times, nullptr, false) : Json();
            const double start_ms = static_cast<double>(g_started_us) / 1000.0;
            for (const char* phase :
                 {"document", "modules", "contentful", "framed", "rendered", "painted"}) {
              // 0: the page has no such time (no scripts, no paint timing).
              if (page.is_object() && page.contains(phase) && page[phase].is_number() &&
                  page[phase].get<double>() > 0) {
                g_phases[phase] = page[phase].get<double>() - start_ms;
              }
            }
            Json line = Json{{"event", "painted"}};
            line.update(g_phases);
            emit(line);
            if (!g_stay) {
              g_application_quit(g_application_get_default());
              return;
            }
            // A profile this run primes is whole once the page's own write of
            // what it read is on the disk.
            if (g_priming) when_on_disk({true, [] { emit(Json{{"event", "stored"}}); }});
            GIOChannel* channel = g_io_channel_unix_new(0);
            g_io_add_watch(
                channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                [](GIOChannel*, GIOCondition, gpointer) {
                  g_application_quit(g_application_get_default());
                  return FALSE;
                },
                nullptr);
            g_io_channel_unref(channel);
          });
      return;
    }
    emit(Json{{"event", "loaded"}, {"uri", window.current_uri()}});
  };
  return murmurel::run_host(hooks);
}
