// Benchmark floor: the least a WebKitGTK window can do to show a page from a
// custom scheme. Starts, loads a trivial page, waits for a drawn frame, quits.
// The host's start-up time is compared with this program's.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

gint64 g_started_us = 0;
double g_window_ms = 0;
double g_loaded_ms = 0;

double elapsed_ms() {
  return static_cast<double>(g_get_real_time() - g_started_us) / 1000.0;
}

constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>floor</title></head>"
    "<body><div id=\"root\"><p>floor</p></div></body></html>";

constexpr const char* kWaitForPaint =
    "await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));"
    "return performance.timeOrigin + performance.now();";

void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, std::strlen(kPage), nullptr);
  webkit_uri_scheme_request_finish(request, stream, std::strlen(kPage), "text/html");
  g_object_unref(stream);
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_loaded_ms = elapsed_ms();
  webkit_web_view_call_async_javascript_function(
      view, kWaitForPaint, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, nullptr);
        const double painted = value != nullptr ? jsc_value_to_double(value) -
                                                      static_cast<double>(g_started_us) / 1000.0
                                                : 0;
        if (value != nullptr) g_object_unref(value);
        std::printf(
            "{\"event\":\"painted\",\"window\":%.1f,\"loaded\":%.1f,\"framed\":%.1f,\"painted\":%."
            "1f}\n",
            g_window_ms, g_loaded_ms, painted, painted);
        std::fflush(stdout);
        gtk_main_quit();
      },
      nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  g_started_us = g_get_real_time();
  gtk_init(&argc, &argv);
  gchar* data = g_build_filename(g_get_tmp_dir(), "murmurel-bench-floor", nullptr);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data, "base-cache-directory", data, nullptr);
  g_free(data);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  webkit_web_context_register_uri_scheme(context, "floor", serve, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1180, 760);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  g_window_ms = elapsed_ms();
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://localhost/index.html");
  gtk_main();
  return 0;
}
