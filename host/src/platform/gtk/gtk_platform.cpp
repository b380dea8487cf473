// GTK 3 + WebKitGTK 4.1 backend: the main window with its web view, the
// asset scheme, the bridge's message channel and the save panel.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/window_layout.hpp"
#include "gobject_ptr.hpp"
#include "owned_callbacks.hpp"
#include "platform/platform.hpp"

namespace murmurel::platform {
namespace {

using gtk::GBytesPtr;
using gtk::GCharPtr;
using gtk::GErrorPtr;
using gtk::GObjectPtr;

// The window buttons drawn over the page's dark title bar strip. Their size
// comes from kTitleStrip (as a size request), so the style sheet holds none.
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
button.murmurel-window-control:focus { box-shadow: 0 0 0 2px #1164a3; }
)CSS";

class GtkMainWindow;

struct AppState {
  const LaunchSpec* launch = nullptr;
  std::unique_ptr<GtkMainWindow> window;
};

// Strings handed to WebKit as response bodies: the GBytes owns the string.
GBytesPtr bytes_from(std::string data) {
  auto owned = std::make_unique<std::string>(std::move(data));
  const auto* text = owned->data();
  const auto size = owned->size();
  return GBytesPtr(g_bytes_new_with_free_func(
      text, size, [](gpointer string) { delete static_cast<std::string*>(string); },
      owned.release()));
}

// A style sheet added to the screen for as long as this lives.
class ScreenStyle {
 public:
  ScreenStyle(GdkScreen* screen, const char* css)
      : screen_(screen), provider_(gtk_css_provider_new()) {
    gtk_css_provider_load_from_data(provider_.get(), css, -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen_, GTK_STYLE_PROVIDER(provider_.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  ~ScreenStyle() {
    gtk_style_context_remove_provider_for_screen(screen_, GTK_STYLE_PROVIDER(provider_.get()));
  }
  ScreenStyle(const ScreenStyle&) = delete;
  ScreenStyle& operator=(const ScreenStyle&) = delete;

 private:
  GdkScreen* screen_;  // lives as long as the display
  GObjectPtr<GtkCssProvider> provider_;
};

// A save panel on screen: owns the chooser and the page's pending answer.
// The list it is opened in (its window's) keeps it until the chooser answers;
// a window that goes first takes an unanswered panel with it, and with it the
// answer, whose closure may refer to that window.
class SavePanel {
 public:
  using Owner = std::vector<std::unique_ptr<SavePanel>>;

  static void open(Owner& owner, GtkFileChooserNative* chooser, SavePanelDone done) {
    owner.push_back(std::unique_ptr<SavePanel>(new SavePanel(owner, chooser, std::move(done))));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }

  ~SavePanel() {
    g_signal_handlers_disconnect_by_data(chooser_.get(), this);
    // Hides the panel if it is still shown and drops the reference GTK holds while it is.
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_.get()));
  }
  SavePanel(const SavePanel&) = delete;
  SavePanel& operator=(const SavePanel&) = delete;

 private:
  SavePanel(Owner& owner, GtkFileChooserNative* chooser, SavePanelDone done)
      : owner_(owner), chooser_(chooser), done_(std::move(done)) {
    // `this` outlives the connection: the destructor disconnects it.
    g_signal_connect(chooser_.get(), "response", G_CALLBACK(&SavePanel::on_response), this);
  }

  static void on_response(GtkNativeDialog* dialog, gint response, gpointer self) {
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
      GCharPtr path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
      if (path) chosen = std::string(path.get());
    }
    auto* panel = static_cast<SavePanel*>(self);
    SavePanelDone done = std::move(panel->done_);
    // Ends the panel before answering (the signal emission holds its own
    // reference to the dialog), so the answer may open the next one.
    std::erase_if(panel->owner_, [panel](const auto& open) { return open.get() == panel; });
    done(std::move(chosen));
  }

  Owner& owner_;
  GObjectPtr<GtkFileChooserNative> chooser_;
  SavePanelDone done_;
};

// Owns the GTK window, its web view and everything that calls back into this
// object: every handler connected with `this` as its data is connected to an
// object this holds a reference to, and is gone before this is.
class GtkMainWindow final : public MainWindow {
 public:
  GtkMainWindow(GtkApplication* app, const LaunchSpec& launch)
      : launch_(launch), start_script_(launch.start_script), replies_(g_cancellable_new()) {
    build(app);
    start_watching();
  }

  ~GtkMainWindow() override {
    // Script replies and background work still on their way find the window
    // gone and run nothing.
    g_cancellable_cancel(replies_.get());
    if (watch_timer_ != 0) g_source_remove(watch_timer_);
    if (watch_soon_ != 0) g_source_remove(watch_soon_);
    if (folder_monitor_) g_signal_handlers_disconnect_by_data(folder_monitor_.get(), this);
    panels_.clear();
    g_signal_handlers_disconnect_by_data(content_.get(), this);
    g_signal_handlers_disconnect_by_data(view_.get(), this);
    g_signal_handlers_disconnect_by_data(window_.get(), this);
    // Also when the person closed it already: destroying twice is harmless.
    gtk_widget_destroy(GTK_WIDGET(window_.get()));
  }
  GtkMainWindow(const GtkMainWindow&) = delete;
  GtkMainWindow& operator=(const GtkMainWindow&) = delete;

  void load(std::string_view url) override {
    webkit_web_view_load_uri(view_.get(), std::string(url).c_str());
  }

  void evaluate_script(std::string_view script, ScriptDone done) override {
    if (!done) {
      webkit_web_view_evaluate_javascript(view_.get(), script.data(),
                                          static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
      return;
    }
    webkit_web_view_call_async_javascript_function(
        view_.get(), script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        replies_.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
          const std::unique_ptr<ScriptDone> callback = gtk::adopt_async<ScriptDone>(data);
          GError* raw_error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), result, &raw_error);
          GErrorPtr error(raw_error);
          // Cancelled: the window is gone, and with it what the reply would act on.
          if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
          if (value == nullptr) {
            (*callback)(fail(error ? error->message : "the script failed"));
            return;
          }
          GObjectPtr<JSCValue> owned(value);
          if (jsc_value_is_undefined(value)) {
            (*callback)(std::string("null"));
            return;
          }
          GCharPtr json(jsc_value_to_json(value, 0));
          (*callback)(std::string(json ? json.get() : "null"));
        },
        gtk::release_to_async(std::move(done)));
  }

  std::string current_uri() const override {
    const gchar* uri = webkit_web_view_get_uri(view_.get());
    return uri != nullptr ? uri : "";
  }

  void* native_handle() override { return window_.get(); }

  void set_start_script(std::string script) override {
    start_script_ = std::move(script);
    webkit_user_content_manager_remove_all_scripts(content_.get());
    add_start_script();
  }

  void run_in_background(std::function<void()> work, std::function<void()> then) override {
    struct Job {
      std::function<void()> work;
      std::function<void()> then;
    };
    // The task owns the job; the window's cancellable tells its answer that
    // the window is gone.
    GObjectPtr<GTask> task(g_task_new(
        nullptr, replies_.get(),
        [](GObject*, GAsyncResult* result, gpointer) {
          auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
          if (!g_cancellable_is_cancelled(g_task_get_cancellable(G_TASK(result)))) job->then();
        },
        nullptr));
    g_task_set_task_data(task.get(), new Job{std::move(work), std::move(then)},
                         [](gpointer job) { delete static_cast<Job*>(job); });
    g_task_run_in_thread(task.get(), [](GTask* running, gpointer, gpointer job, GCancellable*) {
      static_cast<Job*>(job)->work();
      g_task_return_boolean(running, TRUE);
    });
  }

  void show_save_panel(const SavePanelOptions& options, SavePanelDone done) override {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        "Save", window_.get(), GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(chooser);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
    // A proposed name with a folder opens in that folder; a bare name in the
    // user's documents.
    GCharPtr folder(g_path_get_dirname(options.default_name.c_str()));
    GCharPtr name(g_path_get_basename(options.default_name.c_str()));
    const gchar* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    if (g_path_is_absolute(folder.get()) && g_file_test(folder.get(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(file_chooser, folder.get());
    } else if (documents != nullptr && g_file_test(documents, G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(file_chooser, documents);
    } else {
      gtk_file_chooser_set_current_folder(file_chooser, g_get_home_dir());
    }
    if (!options.default_name.empty() && std::string_view(name.get()) != "/" &&
        std::string_view(name.get()) != ".") {
      gtk_file_chooser_set_current_name(file_chooser, name.get());
    }
    for (const SaveFilter& filter : options.filters) {
      GtkFileFilter* gtk_filter = gtk_file_filter_new();
      gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
      for (const std::string& extension : filter.extensions) {
        gtk_file_filter_add_pattern(gtk_filter, case_blind_pattern(extension).c_str());
      }
      gtk_file_chooser_add_filter(file_chooser, gtk_filter);  // takes the floating ref
    }
    SavePanel::open(panels_, chooser, std::move(done));
  }

  void begin_drag() override {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window()));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return;
    // The call arrives after a round trip through the page; if the button
    // is already up (a quick click), a move begun now would hang on the
    // pointer until the next click and swallow it.
    GdkModifierType buttons{};
    gdk_device_get_state(pointer, gtk_widget_get_window(GTK_WIDGET(window())), nullptr, &buttons);
    if ((buttons & GDK_BUTTON1_MASK) == 0) return;
    gint x = 0;
    gint y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window(), GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
  }

  void toggle_maximize() override {
    if (gtk_window_is_maximized(window())) {
      gtk_window_unmaximize(window());
    } else {
      gtk_window_maximize(window());
    }
  }

  // Shown after the load has begun, so the web process starts while the
  // window is realised and mapped rather than after.
  void show() {
    gtk_widget_show_all(GTK_WIDGET(window()));
    gtk_widget_grab_focus(GTK_WIDGET(view()));
  }

  void present() { gtk_window_present(window()); }

 private:
  // "json" -> "*.[jJ][sS][oO][nN]": GTK's patterns are case-sensitive.
  static std::string case_blind_pattern(const std::string& extension) {
    std::string pattern = "*.";
    for (char c : extension) {
      const char lower = static_cast<char>(g_ascii_tolower(c));
      const char upper = static_cast<char>(g_ascii_toupper(c));
      if (lower == upper) {
        pattern.push_back(c);
      } else {
        pattern += std::string("[") + lower + upper + "]";
      }
    }
    return pattern;
  }

  void build(GtkApplication* app) {
    const HostConfig& config = *launch_.config;
    const MainWindowOptions& options = config.main_window;
    // The application holds the window; this object holds a reference of its own.
    window_.reset(GTK_WINDOW(g_object_ref(gtk_application_window_new(app))));
    gtk_window_set_title(window(), std::string(options.title).c_str());
    gtk_window_set_default_size(window(), options.initial_size.width, options.initial_size.height);
    gtk_window_set_resizable(window(), options.resizable);
    set_icon(config);

    controls_style_ =
        std::make_unique<ScreenStyle>(gtk_widget_get_screen(GTK_WIDGET(window())), kControlsCss);

    // Client-side decorations with a title bar that is never shown: the frame,
    // shadow and resize edges stay, and the page fills the whole window. A
    // shown title bar, even an empty one, keeps a 1 px row above the page.
    GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_no_show_all(titlebar, TRUE);
    gtk_window_set_titlebar(window(), titlebar);

    GtkWidget* overlay = gtk_overlay_new();
    // The minimum inner size as the content's own minimum: geometry hints
    // would also count the client-side frame and let the page get smaller.
    gtk_widget_set_size_request(overlay, options.minimum_size.width, options.minimum_size.height);
    create_web_view(config);
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view()));
    add_controls(GTK_OVERLAY(overlay));
    gtk_container_add(GTK_CONTAINER(window()), overlay);

    install_actions(app);
  }

  void set_icon(const HostConfig& config) {
    if (config.window_icon_rgba.empty()) return;
    const int size = config.window_icon_size;
    const GBytesPtr bytes(
        g_bytes_new_static(config.window_icon_rgba.data(), config.window_icon_rgba.size()));
    GObjectPtr<GdkPixbuf> icon(
        gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4));
    gtk_window_set_icon(window(), icon.get());
  }

  GtkWidget* control_button(const char* icon, const char* tooltip, const char* style_class) {
    GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
    gtk_widget_set_size_request(button, kTitleStrip.button_size, kTitleStrip.button_size);
    gtk_widget_set_tooltip_text(button, tooltip);
    gtk_widget_set_can_focus(button, FALSE);
    gtk_style_context_add_class(gtk_widget_get_style_context(button), "murmurel-window-control");
    gtk_style_context_add_class(gtk_widget_get_style_context(button), style_class);
    AtkObject* accessible = gtk_widget_get_accessible(button);
    if (accessible != nullptr) atk_object_set_name(accessible, tooltip);
    return button;
  }

  // Each button is an overlay child of its own, so that only the buttons
  // themselves (not the gaps between them) are taken from the page below.
  void add_controls(GtkOverlay* overlay) {
    GtkWidget* close = control_button("window-close-symbolic", "Close", "close");
    GtkWidget* minimise = control_button("window-minimize-symbolic", "Minimise", "minimise");
    GtkWidget* maximise = control_button("window-maximize-symbolic", "Maximise", "maximise");
    g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_window_close), window());
    g_signal_connect_swapped(minimise, "clicked", G_CALLBACK(gtk_window_iconify), window());
    g_signal_connect(maximise, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                       static_cast<GtkMainWindow*>(self)->toggle_maximize();
                     }),
                     this);
    g_signal_connect(
        window(), "window-state-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer button) {
          const bool maximised = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
          gtk_widget_set_tooltip_text(GTK_WIDGET(button), maximised ? "Restore" : "Maximise");
          return FALSE;
        }),
        maximise);
    int index = 0;
    for (GtkWidget* button : {close, minimise, maximise}) {
      const Point origin = kTitleStrip.button_origin(index++);
      gtk_widget_set_halign(button, GTK_ALIGN_START);
      gtk_widget_set_valign(button, GTK_ALIGN_START);
      gtk_widget_set_margin_start(button, origin.x);
      gtk_widget_set_margin_top(button, origin.y);
      gtk_overlay_add_overlay(overlay, button);
    }
  }

  void install_actions(GtkApplication* app) {
    static const GActionEntry kWindowActions[] = {
        {"close",
         +[](GSimpleAction*, GVariant*, gpointer window) { gtk_window_close(GTK_WINDOW(window)); },
         nullptr,
         nullptr,
         nullptr,
         {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(window()), kWindowActions,
                                    G_N_ELEMENTS(kWindowActions), window());
    const gchar* close_keys[] = {"<Primary>w", nullptr};
    gtk_application_set_accels_for_action(app, "win.close", close_keys);
  }

  void create_web_view(const HostConfig& config) {
    GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", launch_.data_dir.c_str(), "base-cache-directory",
        launch_.cache_dir.c_str(), nullptr));
    context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    // One page, loaded once: no back-forward or memory cache worth its memory.
    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    const std::string scheme(config.scheme);
    webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), &GtkMainWindow::serve,
                                           this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    content_.reset(webkit_user_content_manager_new());
    add_start_script();
    const std::string handler(launch_.message_handler);
    webkit_user_content_manager_register_script_message_handler(content_.get(), handler.c_str());
    const std::string signal = "script-message-received::" + handler;
    g_signal_connect(
        content_.get(), signal.c_str(),
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
          static_cast<GtkMainWindow*>(self)->on_script_message(result);
        }),
        this);

    view_.reset(WEBKIT_WEB_VIEW(
        g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                       "user-content-manager", content_.get(), nullptr))));
    WebKitSettings* settings = webkit_web_view_get_settings(view());
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // The page is text and images that never needs 3D transforms or WebGL.
    // Composited, WebKit draws each frame through GL, which without a GPU (a
    // virtual display, many virtual machines) is software GL: that made the
    // first frame after the load take 2 to 3 times as long as painting the
    // same page directly, the way WebKitGTK long drew pages that asked for
    // nothing more.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    g_signal_connect(view(), "decide-policy", G_CALLBACK(&GtkMainWindow::decide_policy), this);
    g_signal_connect(
        view(), "create",
        G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
          return nullptr;  // no second window
        }),
        nullptr);
    g_signal_connect(view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       auto* window = static_cast<GtkMainWindow*>(self);
                       if (event == WEBKIT_LOAD_FINISHED && window->launch_.on_load_finished) {
                         window->launch_.on_load_finished(*window);
                       }
                     }),
                     this);
    g_signal_connect(
        view(), "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
          // A crashed page comes back rather than leaving an empty window.
          if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) webkit_web_view_reload(view);
        }),
        nullptr);
    g_signal_connect(view(), "context-menu", G_CALLBACK(&GtkMainWindow::trim_context_menu),
                     nullptr);
  }

  void add_start_script() {
    const std::string own_pages = launch_.config->own_page_pattern();
    const gchar* allow_list[] = {own_pages.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(start_script_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content_.get(), script);
    webkit_user_script_unref(script);
  }

  // A timer, and a look soon after each change in the watched folder (several
  // changes close together make one look).
  void start_watching() {
    if (!launch_.on_watch) return;
    const auto interval = static_cast<guint>(launch_.watch_interval.count());
    watch_timer_ = g_timeout_add(
        interval,
        +[](gpointer self) -> gboolean {
          auto* window = static_cast<GtkMainWindow*>(self);
          window->launch_.on_watch(*window);
          return G_SOURCE_CONTINUE;
        },
        this);
    if (launch_.watched_folder.empty()) return;
    GObjectPtr<GFile> folder(g_file_new_for_path(launch_.watched_folder.c_str()));
    GError* raw_error = nullptr;
    folder_monitor_.reset(
        g_file_monitor_directory(folder.get(), G_FILE_MONITOR_NONE, nullptr, &raw_error));
    GErrorPtr error(raw_error);
    if (!folder_monitor_) return;  // the timer still looks
    g_signal_connect(
        folder_monitor_.get(), "changed",
        G_CALLBACK(+[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer self) {
          static_cast<GtkMainWindow*>(self)->watch_soon();
        }),
        this);
  }

  void watch_soon() {
    if (watch_soon_ != 0) return;
    watch_soon_ = g_timeout_add(
        kWatchSoonMs,
        +[](gpointer self) -> gboolean {
          auto* window = static_cast<GtkMainWindow*>(self);
          window->watch_soon_ = 0;
          window->launch_.on_watch(*window);
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void on_script_message(WebKitJavascriptResult* result) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (value == nullptr || !jsc_value_is_string(value)) return;
    GCharPtr text(jsc_value_to_string(value));
    if (text && launch_.on_message) launch_.on_message(*this, text.get());
  }

  static void serve(WebKitURISchemeRequest* request, gpointer self) {
    auto* window = static_cast<GtkMainWindow*>(self);
    const std::string origin = window->launch_.config->asset_origin();
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    Result<ServedAsset> asset = uri.starts_with(origin) && path != nullptr
                                    ? window->launch_.assets->serve(path)
                                    : Result<ServedAsset>(fail("asset not found: " + uri));
    if (!asset) {
      GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, asset.error().c_str()));
      webkit_uri_scheme_request_finish_error(request, error.get());
      return;
    }
    const auto size = static_cast<gint64>(asset->bytes.size());
    const GBytesPtr bytes = bytes_from(std::move(asset->bytes));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), size));
    const std::string media_type(asset->media_type);
    webkit_uri_scheme_response_set_content_type(response.get(), media_type.c_str());
    // Also as a header, so that the page's own requests can read it.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", media_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, gpointer self) {
    auto* window = static_cast<GtkMainWindow*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri == nullptr || !window->launch_.config->is_own_page(uri)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
    return FALSE;  // WebKit's default: use
  }

  // The page is an application, not a document: no navigation entries.
  static gboolean trim_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                    WebKitHitTestResult*, gpointer) {
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* item = items; item != nullptr; item = item->next) {
      auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
      switch (webkit_context_menu_item_get_stock_action(entry)) {
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
        case WEBKIT_CONTEXT_MENU_ACTION_STOP:
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
          webkit_context_menu_remove(menu, entry);
          break;
        default:
          break;
      }
    }
    g_list_free(items);
    // Nothing left (e.g. a right click on empty space): show no menu at all.
    return webkit_context_menu_get_n_items(menu) == 0;
  }

  GtkWindow* window() const { return window_.get(); }
  WebKitWebView* view() const { return view_.get(); }

  static constexpr guint kWatchSoonMs = 300;

  const LaunchSpec& launch_;
  std::string start_script_;
  // References of this object's own, so the pointers stay valid after the
  // person closes the window; the destructor destroys the window.
  GObjectPtr<GtkWindow> window_;
  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitWebContext> context_;
  std::unique_ptr<ScreenStyle> controls_style_;
  SavePanel::Owner panels_;
  GObjectPtr<GCancellable> replies_;  // cancelled when the window goes
  GObjectPtr<GFileMonitor> folder_monitor_;
  guint watch_timer_ = 0;
  guint watch_soon_ = 0;
};

void on_activate(GtkApplication* app, gpointer data) {
  auto* state = static_cast<AppState*>(data);
  if (state->window) {
    // A second start of the app raises the window that is already open.
    state->window->present();
    return;
  }
  state->window = std::make_unique<GtkMainWindow>(app, *state->launch);
  if (state->launch->on_window_created) state->launch->on_window_created(*state->window);
  state->window->load(state->launch->config->start_url());
  state->window->show();
}

}  // namespace

Result<int> run_application(const LaunchSpec& launch) {
  if (launch.config == nullptr || launch.assets == nullptr)
    return fail("the host is not configured");
  if (!gtk_init_check(nullptr, nullptr))
    return fail("failed to initialize GTK: cannot open the display");

  const std::string identifier(launch.config->identifier);
  if (!g_application_id_is_valid(identifier.c_str())) {
    return fail("invalid application identifier " + identifier);
  }
  g_set_prgname(identifier.c_str());  // matches the window to a desktop entry of that name
  g_set_application_name(std::string(launch.config->product_name).c_str());
  const auto flags =
      launch.single_instance ? static_cast<GApplicationFlags>(0) : G_APPLICATION_NON_UNIQUE;
  GObjectPtr<GtkApplication> app(gtk_application_new(identifier.c_str(), flags));

  static const GActionEntry kAppActions[] = {
      {"quit",
       +[](GSimpleAction*, GVariant*, gpointer application) {
         g_application_quit(G_APPLICATION(application));
       },
       nullptr,
       nullptr,
       nullptr,
       {}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(app.get()), kAppActions, G_N_ELEMENTS(kAppActions),
                                  app.get());
  const gchar* quit_keys[] = {"<Primary>q", nullptr};
  gtk_application_set_accels_for_action(app.get(), "app.quit", quit_keys);

  AppState state;
  state.launch = &launch;
  g_signal_connect(app.get(), "activate", G_CALLBACK(on_activate), &state);
  const int status = g_application_run(G_APPLICATION(app.get()), 0, nullptr);
  state.window.reset();
  return status;
}

}  // namespace murmurel::platform
