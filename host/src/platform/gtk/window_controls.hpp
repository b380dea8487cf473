// The Close, Minimise and Maximise buttons drawn over the page's title bar
// strip, in place of the title bar the window never shows.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "common/gobject_ptr.hpp"

namespace murmurel::platform {

// Maximises the window, or restores it when it is maximised.
void toggle_maximized(GtkWindow* window);

// Adds the buttons to `overlay`, each as an overlay child of its own, so only
// the buttons themselves (not the gaps between them) are taken from the page
// below. Their style sheet stays on the window's screen while the returned
// object lives.
class WindowControls {
 public:
  WindowControls(GtkWindow* window, GtkOverlay* overlay);
  ~WindowControls();
  WindowControls(const WindowControls&) = delete;
  WindowControls& operator=(const WindowControls&) = delete;

 private:
  GdkScreen* screen_;  // lives as long as the display
  glib::GObjectPtr<GtkCssProvider> style_;
};

}  // namespace murmurel::platform
