// The save panel: GTK's native file chooser, modal to its window.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "common/gobject_ptr.hpp"
#include "core/window_services.hpp"

namespace murmurel::platform {

// A save panel on screen: owns the chooser and the page's pending answer.
// The list it is opened in (its window's) keeps it until the chooser answers;
// a window that goes first takes an unanswered panel with it, and with it the
// answer, whose closure may refer to that window.
class SavePanel {
 public:
  using Owner = std::vector<std::unique_ptr<SavePanel>>;

  // Shows a panel for `options` over `parent`; `done` gets the chosen path,
  // or nothing when the person cancels.
  static void open(Owner& owner, GtkWindow* parent, const SavePanelOptions& options,
                   SavePanelDone done);

  ~SavePanel();
  SavePanel(const SavePanel&) = delete;
  SavePanel& operator=(const SavePanel&) = delete;

 private:
  SavePanel(Owner& owner, GtkFileChooserNative* chooser, SavePanelDone done);
  static void on_response(GtkNativeDialog* dialog, gint response, gpointer self);

  Owner& owner_;
  glib::GObjectPtr<GtkFileChooserNative> chooser_;
  SavePanelDone done_;
};

}  // namespace murmurel::platform
