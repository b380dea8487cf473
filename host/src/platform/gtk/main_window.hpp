// The main window: a GTK window whose only content is the web view showing
// the host's own pages, with the window controls over the page's title bar.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/gobject_ptr.hpp"
#include "desktop_font_style.hpp"
#include "platform/platform.hpp"
#include "save_panel.hpp"
#include "window_controls.hpp"

namespace murmurel::platform {

// Owns the GTK window, its web view and everything that calls back into this
// object: every handler connected with `this` as its data is connected to an
// object this holds a reference to, and is gone before this is.
class GtkMainWindow final : public MainWindow {
 public:
  GtkMainWindow(GtkApplication* app, const LaunchSpec& launch);
  ~GtkMainWindow() override;
  GtkMainWindow(const GtkMainWindow&) = delete;
  GtkMainWindow& operator=(const GtkMainWindow&) = delete;

  void load(std::string_view url) override;
  void evaluate_script(std::string_view script, ScriptDone done) override;
  std::string current_uri() const override;
  void* native_handle() override { return window_.get(); }
  void set_start_script(std::string script) override;
  void run_in_background(std::function<void()> work, std::function<void()> then) override;
  void show_save_panel(const SavePanelOptions& options, SavePanelDone done) override;
  void begin_drag() override;
  void toggle_maximize() override { toggle_maximized(window()); }

  // Shown after the load has begun, so the web process starts while the
  // window is realised and mapped rather than after.
  void show();
  void present() { gtk_window_present(window()); }

 private:
  void build(GtkApplication* app);
  void set_icon(const HostConfig& config);
  void install_actions(GtkApplication* app);
  void create_web_view(const HostConfig& config);
  void connect_tab_between_page_and_window();
  void add_start_script();
  void start_watching();
  void watch_soon();
  void on_script_message(WebKitJavascriptResult* result);
  static void on_call_request(WebKitURISchemeRequest* request);

  GtkWindow* window() const { return window_.get(); }
  WebKitWebView* view() const { return view_.get(); }

  static constexpr guint kWatchSoonMs = 300;
  // Defined by the page-side bridge script.
  static constexpr const char* kFocusFirstControl = "window.__murmurelFocusEdge?.(false)";
  static constexpr const char* kFocusLastControl = "window.__murmurelFocusEdge?.(true)";

  const LaunchSpec& launch_;
  std::string start_script_;
  // References of this object's own, so the pointers stay valid after the
  // person closes the window; the destructor destroys the window.
  glib::GObjectPtr<GtkWindow> window_;
  glib::GObjectPtr<WebKitWebView> view_;
  glib::GObjectPtr<WebKitUserContentManager> content_;
  glib::GObjectPtr<WebKitWebContext> context_;
  std::unique_ptr<WindowControls> controls_;
  std::unique_ptr<DesktopFontStyle> desktop_font_;
  SavePanel::Owner panels_;
  glib::GObjectPtr<GCancellable> replies_;  // cancelled when the window goes
  glib::GObjectPtr<GFileMonitor> folder_monitor_;
  guint watch_timer_ = 0;
  guint watch_soon_ = 0;
  guint32 page_tab_time_ = 0;  // of the latest Tab key the window passed to the page
};

}  // namespace murmurel::platform
