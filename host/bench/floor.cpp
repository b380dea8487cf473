// Benchmark floor: the least a WebKitGTK window can do to show a page from a
// custom scheme. Starts, loads a page, waits for a drawn frame, prints the
// phases and quits. The host's start-up time and memory are compared with
// this program's.
//
// Usage: murmurel_bench_floor [--serve DIR] [--workspace FILE] [--stay]
//   --serve DIR       serve the files of DIR (an interface build) instead of a trivial page
//   --workspace FILE  first store FILE's JSON as the interface's workspace and reload
//   --stay            after the phases, keep running until standard input closes
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "paint_times.hpp"

namespace {

gint64 g_started_us = 0;
double g_window_ms = 0;
double g_loaded_ms = 0;
const char* g_serve_dir = nullptr;
std::string g_workspace;  // JSON text; emptied once stored
bool g_stay = false;

double elapsed_ms() {
  return static_cast<double>(g_get_real_time() - g_started_us) / 1000.0;
}

constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>floor</title></head>"
    "<body><div id=\"root\"><p>floor</p></div></body></html>";

const char* media_type(const std::string& path) {
  for (const auto& [ending, type] :
       {std::pair{".html", "text/html"}, std::pair{".js", "text/javascript"},
        std::pair{".css", "text/css"}, std::pair{".svg", "image/svg+xml"},
        std::pair{".json", "application/json"}}) {
    if (path.ends_with(ending)) return type;
  }
  return "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  if (g_serve_dir == nullptr) {
    GInputStream* stream = g_memory_input_stream_new_from_data(kPage, std::strlen(kPage), nullptr);
    webkit_uri_scheme_request_finish(request, stream, std::strlen(kPage), "text/html");
    g_object_unref(stream);
    return;
  }
  const std::string path = std::string(g_serve_dir) + webkit_uri_scheme_request_get_path(request);
  gchar* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(contents, length, g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length), media_type(path));
  g_object_unref(stream);
}

gboolean on_stdin(GIOChannel*, GIOCondition, gpointer) {
  gtk_main_quit();
  return FALSE;
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (!g_workspace.empty()) {
    const std::string script =
        murmurel::bench::store_workspace_script("murmurel.state.v4", g_workspace);
    g_workspace.clear();
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    return;
  }
  if (g_loaded_ms > 0) return;
  g_loaded_ms = elapsed_ms();
  webkit_web_view_call_async_javascript_function(
      view, murmurel::bench::kPaintTimesScript, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, nullptr);
        const double start_ms = static_cast<double>(g_started_us) / 1000.0;
        auto time = [&](const char* name) {
          if (value == nullptr) return 0.0;
          JSCValue* property = jsc_value_object_get_property(value, name);
          const double wall = jsc_value_to_double(property);
          g_object_unref(property);
          return wall > 0 ? wall - start_ms : 0;  // 0: the page has no such time
        };
        const double times[] = {time("document"), time("modules"), time("contentful"),
                                time("framed"), time("painted")};
        if (value != nullptr) g_object_unref(value);
        std::printf(
            "{\"event\":\"painted\",\"window\":%.1f,\"document\":%.1f,\"modules\":%.1f,"
            "\"loaded\":%.1f,\"contentful\":%.1f,\"framed\":%.1f,\"painted\":%.1f}\n",
            g_window_ms, times[0], times[1], g_loaded_ms, times[2], times[3], times[4]);
        std::fflush(stdout);
        if (!g_stay) {
          gtk_main_quit();
          return;
        }
        GIOChannel* channel = g_io_channel_unix_new(0);
        g_io_add_watch(channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin,
                       nullptr);
        g_io_channel_unref(channel);
      },
      nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  g_started_us = g_get_real_time();
  gtk_init(&argc, &argv);
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--serve" && i + 1 < argc) {
      g_serve_dir = argv[++i];
    } else if (option == "--workspace" && i + 1 < argc) {
      gchar* text = nullptr;
      if (!g_file_get_contents(argv[++i], &text, nullptr, nullptr)) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 1;
      }
      g_workspace = text;
      g_free(text);
    } else if (option == "--stay") {
      g_stay = true;
    } else {
      std::fprintf(stderr,
                   "usage: murmurel_bench_floor [--serve DIR] [--workspace FILE] [--stay]\n");
      return 2;
    }
  }
  gchar* data = g_build_filename(g_get_tmp_dir(), "murmurel-bench-floor", nullptr);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data, "base-cache-directory", data, nullptr);
  g_free(data);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // The host's own settings, so the floor is the least a window like the
  // host's can do rather than a heavier one.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, "floor", serve, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1180, 760);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  webkit_settings_set_hardware_acceleration_policy(
      webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  g_window_ms = elapsed_ms();
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://localhost/index.html");
  gtk_main();
  return 0;
}
