#include "desktop_font_style.hpp"

#include <string>

#include "core/desktop_font.hpp"

namespace murmurel::platform {

DesktopFontStyle::DesktopFontStyle(WebKitUserContentManager* content)
    : content_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content))) {
  if (GtkSettings* settings = gtk_settings_get_default()) {
    settings_.reset(GTK_SETTINGS(g_object_ref(settings)));
    changed_ =
        g_signal_connect_swapped(settings, "notify::gtk-font-name",
                                 G_CALLBACK(+[](DesktopFontStyle* self) { self->apply(); }), this);
  }
  apply();
}

DesktopFontStyle::~DesktopFontStyle() {
  if (changed_ != 0) g_signal_handler_disconnect(settings_.get(), changed_);
  if (sheet_ != nullptr) {
    webkit_user_content_manager_remove_style_sheet(content_.get(), sheet_);
    webkit_user_style_sheet_unref(sheet_);
  }
}

void DesktopFontStyle::apply() {
  std::string families;
  if (settings_) {
    gchar* name = nullptr;
    g_object_get(settings_.get(), "gtk-font-name", &name, nullptr);
    // "Cantarell 11", "Noto Sans, Sans Bold 10": Pango reads the families
    // out of the size and style words.
    if (name != nullptr) {
      PangoFontDescription* font = pango_font_description_from_string(name);
      if (const char* family = pango_font_description_get_family(font)) families = family;
      pango_font_description_free(font);
      g_free(name);
    }
  }
  if (sheet_ != nullptr) {
    webkit_user_content_manager_remove_style_sheet(content_.get(), sheet_);
    webkit_user_style_sheet_unref(sheet_);
    sheet_ = nullptr;
  }
  const std::string rule = desktop_font_rule(families);
  if (rule.empty()) return;
  // A user-level sheet: the page's own rules win wherever both set something,
  // and the page never sets this property.
  sheet_ = webkit_user_style_sheet_new(rule.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content_.get(), sheet_);
}

}  // namespace murmurel::platform
