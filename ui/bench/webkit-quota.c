// Finds how large a value WebKitGTK's localStorage accepts under the workspace
// key, for text that is all Latin-1 and for text holding one character beyond
// it (an emoji, as the seed workspace has), in an ephemeral web context; and
// for Latin-1 text held as a 16-bit string (as text read back from storage
// is), before and after the UTF-8 round trip that the store uses to make it
// 8-bit again.
//
//   gcc ui/bench/webkit-quota.c -o /tmp/webkit-quota $(pkg-config --cflags --libs webkit2gtk-4.1)
//   xvfb-run -a /tmp/webkit-quota
#include <stdio.h>
#include <webkit2/webkit2.h>

static const char *PAGE =
    "<!doctype html><script>"
    "const KEY = 'murmurel.state.v4';"
    "function largest(tail, make = (n) => 'a'.repeat(n)) {"
    "  let lo = 0, hi = 16 * 1024 * 1024;"
    "  while (hi - lo > 1) { const mid = (lo + hi) >> 1; if (fitsText(make(mid) + tail)) lo = mid; else hi = mid; }"
    "  return lo + tail.length;"
    "}"
    "function fitsText(text) {"
    "  try { localStorage.clear(); localStorage.setItem(KEY, text); return true; }"
    "  catch (e) { return false; } finally { localStorage.clear(); }"
    "}"
    // A rope with one wide character, read once so that it is flattened into
    // a 16-bit buffer, then sliced past that character: Latin-1 text in 16 bits.
    "function wide(n) { const r = '\\u0100' + 'a'.repeat(n); r.charCodeAt(1); return r.slice(1); }"
    "function narrowed(text) { return new TextDecoder().decode(new TextEncoder().encode(text)); }"
    "setTimeout(() => {"
    "  document.title = 'latin1=' + largest('') + ' with-emoji=' + largest('\\ud83d\\udc4d')"
    "    + ' latin1-in-16-bits=' + largest('', wide) + ' latin1-in-16-bits-narrowed=' + largest('', (n) => narrowed(wide(n)))"
    "    + ' key=' + KEY.length;"
    "}, 0);"
    "</script>";

static void on_title(WebKitWebView *view, GParamSpec *pspec, gpointer loop) {
  (void)pspec;
  const char *title = webkit_web_view_get_title(view);
  if (title && *title) {
    printf("WebKitGTK %u.%u.%u localStorage value limit (characters): %s\n", webkit_get_major_version(),
           webkit_get_minor_version(), webkit_get_micro_version(), title);
    g_main_loop_quit(loop);
  }
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext *context = webkit_web_context_new_ephemeral();
  WebKitWebView *view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  GtkWidget *window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  GMainLoop *loop = g_main_loop_new(NULL, FALSE);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), loop);
  webkit_web_view_load_html(view, PAGE, "http://murmurel.bench/");
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  gtk_widget_destroy(window);
  g_object_unref(context);
  return 0;
}
