// The shared half of the WebKitGTK probes: loads a page in an offscreen web
// view with ephemeral storage, waits until its script sets the title, and
// prints that title after a label and the WebKitGTK version.
#ifndef WEBKIT_PROBE_H
#define WEBKIT_PROBE_H

#include <stdio.h>
#include <webkit2/webkit2.h>

static const char *probe_label;

static void probe_on_title(WebKitWebView *view, GParamSpec *pspec, gpointer loop) {
  (void)pspec;
  const char *title = webkit_web_view_get_title(view);
  if (title && *title) {
    printf("WebKitGTK %u.%u.%u %s: %s\n", webkit_get_major_version(), webkit_get_minor_version(),
           webkit_get_micro_version(), probe_label, title);
    g_main_loop_quit(loop);
  }
}

static int run_probe(int argc, char **argv, const char *page, const char *label) {
  probe_label = label;
  gtk_init(&argc, &argv);
  WebKitWebContext *context = webkit_web_context_new_ephemeral();
  WebKitWebView *view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  GtkWidget *window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  GMainLoop *loop = g_main_loop_new(NULL, FALSE);
  g_signal_connect(view, "notify::title", G_CALLBACK(probe_on_title), loop);
  webkit_web_view_load_html(view, page, "http://murmurel.bench/");
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  gtk_widget_destroy(window);
  g_object_unref(context);
  return 0;
}

#endif
