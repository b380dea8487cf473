/*
 * Puts three round buttons over the web page and connects each to an operation on the GTK window.
 * The constructor installs a style sheet for the whole screen, then builds, connects and places
 * the buttons at positions taken from kTitleStrip. From then on GTK signals drive everything, and
 * the window's reported state, not the clicks, decides the maximise button's tooltip. The
 * destructor withdraws only the style sheet; the buttons belong to the overlay.
 */
#include "window_controls.hpp"

#include "core/window_layout.hpp"

namespace murmurel::platform {
namespace {

// Their size comes from kTitleStrip (as a size request), so the style sheet
// holds none.
constexpr const char* kControlsCss = R"CSS(
button.murmurel-window-control {
  min-width: 0; min-height: 0; padding: 0; margin: 0;
  border-radius: 50%; border: none; box-shadow: none; background-image: none;
  background-color: rgba(255, 255, 255, 0.16); color: rgba(255, 255, 255, 0.72);
  -gtk-icon-shadow: none; outline-width: 0;
}
button.murmurel-window-control image { -gtk-icon-transform: scale(0.75); }
button.murmurel-window-control:hover { background-color: rgba(255, 255, 255, 0.30); color: #ffffff; }
button.murmurel-window-control.close:hover { background-color: #e01e5a; }
button.murmurel-window-control:active { background-color: rgba(255, 255, 255, 0.40); }
button.murmurel-window-control:focus { box-shadow: inset 0 0 0 2px #4a9fe8; }
)CSS";

GtkWidget* control_button(const char* icon, const char* name, const char* style_class) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
  // The same request for width and height makes the style sheet's 50% radius draw a circle.
  gtk_widget_set_size_request(button, kTitleStrip.button_size, kTitleStrip.button_size);
  gtk_widget_set_tooltip_text(button, name);
  // Reached by Tab from the page's last control; a click leaves the focus where it was.
  gtk_widget_set_focus_on_click(button, FALSE);
  // The provider covers the whole screen, so this class keeps its rules off other buttons. The
  // second class lets one button differ, as "close" does in its hover colour.
  gtk_style_context_add_class(gtk_widget_get_style_context(button), "murmurel-window-control");
  gtk_style_context_add_class(gtk_widget_get_style_context(button), style_class);
  // The button shows only an icon, so assistive tools need the name set here.
  AtkObject* accessible = gtk_widget_get_accessible(button);
  if (accessible != nullptr) atk_object_set_name(accessible, name);
  return button;
}

}  // namespace

void toggle_maximized(GtkWindow* window) {
  // Reads the window's current state, so it also works after the window manager has changed it.
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

WindowControls::WindowControls(GtkWindow* window, GtkOverlay* overlay)
    : screen_(gtk_widget_get_screen(GTK_WIDGET(window))), style_(gtk_css_provider_new()) {
  gtk_css_provider_load_from_data(style_.get(), kControlsCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(screen_, GTK_STYLE_PROVIDER(style_.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  GtkWidget* close = control_button("window-close-symbolic", "Close", "close");
  GtkWidget* minimise = control_button("window-minimize-symbolic", "Minimise", "minimise");
  GtkWidget* maximise = control_button("window-maximize-symbolic", "Maximise", "maximise");
  // Swapped connections pass the window as the first argument, which lets functions taking just a
  // GtkWindow* serve as handlers.
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_window_close), window);
  g_signal_connect_swapped(minimise, "clicked", G_CALLBACK(gtk_window_iconify), window);
  g_signal_connect_swapped(maximise, "clicked", G_CALLBACK(toggle_maximized), window);
  // The button goes with the window, and so does this connection.
  g_signal_connect_object(
      window, "window-state-event",
      G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer button) {
        const bool maximised = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        gtk_widget_set_tooltip_text(GTK_WIDGET(button), maximised ? "Restore" : "Maximise");
        // FALSE lets the event go on to other handlers.
        return FALSE;
      }),
      maximise, static_cast<GConnectFlags>(0));
  int index = 0;
  for (GtkWidget* button : {close, minimise, maximise}) {
    // List order sets the place: close takes origin 0, minimise 1, maximise 2.
    const Point origin = kTitleStrip.button_origin(index++);
    // With START alignment the margins become offsets from the overlay's corner; the default,
    // FILL, would stretch the button across it.
    gtk_widget_set_halign(button, GTK_ALIGN_START);
    gtk_widget_set_valign(button, GTK_ALIGN_START);
    gtk_widget_set_margin_start(button, origin.x);
    gtk_widget_set_margin_top(button, origin.y);
    gtk_overlay_add_overlay(overlay, button);
  }
}

WindowControls::~WindowControls() {
  // The screen holds its own reference to the provider, so dropping style_ alone would leave the
  // rules in force.
  gtk_style_context_remove_provider_for_screen(screen_, GTK_STYLE_PROVIDER(style_.get()));
}

}  // namespace murmurel::platform
