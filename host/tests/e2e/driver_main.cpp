// Test driver: the real host (same start-up, same window, same bridge) plus a
// line protocol on standard input and output through which end-to-end tests
// and the benchmark run scripts in the page and query the window.
//
// In:  {"id": 1, "op": "eval", "script": "<async function body>"}
//      {"id": 2, "op": "size" | "origin" | "page_origin" | "maximized" | "xid" | "quit"}
//      {"id": 3, "op": "resize", "width": 500, "height": 300}
// Out: {"id": 1, "ok": true, "value": ...} or {"id": 1, "ok": false, "error": "..."}
//      {"event": "loaded", "uri": "..."} after every finished page load
//
// With --exit-after-paint it prints {"event": "painted", ...} once the
// interface has rendered and a frame has been drawn, with the milliseconds
// from the start of main() to the window, the finished load, the first frame
// after it, the first rendered content and the frame showing it, then quits
// (for the start-up benchmark). With --stay as well it keeps running after
// that line until standard input closes (for the memory figures); with
// --workspace FILE it first stores FILE's JSON as the workspace and reloads.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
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
bool g_painted = false;
gint64 g_started_us = 0;  // wall clock, to line up with the page's own clock
Json g_phases = Json::object();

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
      g_free(text);
    }
  }
  g_started_us = g_get_real_time();
  murmurel::HostHooks hooks;
  hooks.single_instance = false;
  hooks.on_window_created = [](MainWindow& window) {
    g_window = &window;
    g_phases["window"] = elapsed_ms();
    if (g_exit_after_paint) return;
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
