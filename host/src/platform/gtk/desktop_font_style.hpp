// Keeps the page's --desktop-font set to the desktop's interface font (GTK's
// font setting) as a user style sheet, and follows the setting when it
// changes.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "common/gobject_ptr.hpp"

namespace murmurel::platform {

class DesktopFontStyle {
 public:
  explicit DesktopFontStyle(WebKitUserContentManager* content);
  ~DesktopFontStyle();
  DesktopFontStyle(const DesktopFontStyle&) = delete;
  DesktopFontStyle& operator=(const DesktopFontStyle&) = delete;

 private:
  void apply();

  glib::GObjectPtr<WebKitUserContentManager> content_;
  glib::GObjectPtr<GtkSettings> settings_;
  WebKitUserStyleSheet* sheet_ = nullptr;
  gulong changed_ = 0;
};

}  // namespace murmurel::platform
