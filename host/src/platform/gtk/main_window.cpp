#include "main_window.hpp"

#include <memory>
#include <utility>

#include "asset_scheme.hpp"
#include "common/owned_callbacks.hpp"

namespace murmurel::platform {
namespace {

using glib::GBytesPtr;
using glib::GCharPtr;
using glib::GErrorPtr;
using glib::GObjectPtr;

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer data) {
  const auto* config = static_cast<const HostConfig*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr || !config->is_own_page(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;  // WebKit's default: use
}

// The page is an application, not a document: no navigation entries.
gboolean trim_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                           gpointer) {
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

// The web view's owner, for the scheme handler, which gets only the request.
constexpr const char* kWindowOfView = "murmurel-window";
// Named in core/page/bridge.js too.
constexpr const char* kCallHeader = "X-Murmurel-Call";

// The whole body of a request, read in one go when its length is given.
Result<std::string> read_body(WebKitURISchemeRequest* request) {
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  if (!body) return fail("the call has no body");
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const goffset announced =
      headers != nullptr ? soup_message_headers_get_content_length(headers) : 0;
  const gsize chunk = announced > 0 ? static_cast<gsize>(announced) + 1 : gsize{1} << 20;
  std::string text;
  for (;;) {
    const std::size_t at = text.size();
    text.resize(at + chunk);
    gsize got = 0;
    GError* raw_error = nullptr;
    const bool read = g_input_stream_read_all(body.get(), text.data() + at, chunk, &got, nullptr,
                                              &raw_error) != FALSE;
    GErrorPtr error(raw_error);
    text.resize(at + got);
    if (!read) return fail(error ? error->message : "the call's body could not be read");
    if (got < chunk) return text;
  }
}

// The one answer to a posted call: the reply as the response's body, or, when
// the call is dropped unanswered (no readable id, the window gone), a failed
// load, so the page's request never waits for ever.
class CallResponse {
 public:
  explicit CallResponse(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  ~CallResponse() {
    if (request_) fail_with("the call was not answered");
  }
  CallResponse(const CallResponse&) = delete;
  CallResponse& operator=(const CallResponse&) = delete;

  void answer(std::string reply) {
    if (!request_) return;
    answer_request(request_.get(), std::move(reply), "application/json");
    request_.reset();
  }

  void fail_with(const std::string& why) {
    if (!request_) return;
    fail_request(request_.get(), G_IO_ERROR_FAILED, why);
    request_.reset();
  }

 private:
  GObjectPtr<WebKitURISchemeRequest> request_;
};

}  // namespace

GtkMainWindow::GtkMainWindow(GtkApplication* app, const LaunchSpec& launch)
    : launch_(launch), start_script_(launch.start_script), replies_(g_cancellable_new()) {
  build(app);
  start_watching();
}

GtkMainWindow::~GtkMainWindow() {
  // Script replies and background work still on their way find the window
  // gone and run nothing.
  g_cancellable_cancel(replies_.get());
  if (watch_timer_ != 0) g_source_remove(watch_timer_);
  if (watch_soon_ != 0) g_source_remove(watch_soon_);
  if (folder_monitor_) g_signal_handlers_disconnect_by_data(folder_monitor_.get(), this);
  panels_.clear();
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_object_set_data(G_OBJECT(view_.get()), kWindowOfView, nullptr);
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  // Also when the person closed it already: destroying twice is harmless.
  gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

void GtkMainWindow::load(std::string_view url) {
  webkit_web_view_load_uri(view_.get(), std::string(url).c_str());
}

void GtkMainWindow::evaluate_script(std::string_view script, ScriptDone done) {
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
        const std::unique_ptr<ScriptDone> callback = glib::adopt_async<ScriptDone>(data);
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
      glib::release_to_async(std::move(done)));
}

std::string GtkMainWindow::current_uri() const {
  const gchar* uri = webkit_web_view_get_uri(view_.get());
  return uri != nullptr ? uri : "";
}

void GtkMainWindow::set_start_script(std::string script) {
  start_script_ = std::move(script);
  webkit_user_content_manager_remove_all_scripts(content_.get());
  add_start_script();
}

void GtkMainWindow::run_in_background(std::function<void()> work, std::function<void()> then) {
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

void GtkMainWindow::show_save_panel(const SavePanelOptions& options, SavePanelDone done) {
  SavePanel::open(panels_, window(), options, std::move(done));
}

void GtkMainWindow::begin_drag() {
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

void GtkMainWindow::show() {
  gtk_widget_show_all(GTK_WIDGET(window()));
  gtk_widget_grab_focus(GTK_WIDGET(view()));
}

void GtkMainWindow::build(GtkApplication* app) {
  const HostConfig& config = *launch_.config;
  const MainWindowOptions& options = config.main_window;
  // The application holds the window; this object holds a reference of its own.
  window_.reset(GTK_WINDOW(g_object_ref(gtk_application_window_new(app))));
  gtk_window_set_title(window(), std::string(options.title).c_str());
  gtk_window_set_default_size(window(), options.initial_size.width, options.initial_size.height);
  gtk_window_set_resizable(window(), options.resizable);
  set_icon(config);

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
  controls_ = std::make_unique<WindowControls>(window(), GTK_OVERLAY(overlay));
  gtk_container_add(GTK_CONTAINER(window()), overlay);

  install_actions(app);
}

void GtkMainWindow::set_icon(const HostConfig& config) {
  if (config.window_icon_rgba.empty()) return;
  const int size = config.window_icon_size;
  const GBytesPtr bytes(
      g_bytes_new_static(config.window_icon_rgba.data(), config.window_icon_rgba.size()));
  GObjectPtr<GdkPixbuf> icon(
      gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4));
  gtk_window_set_icon(window(), icon.get());
}

void GtkMainWindow::install_actions(GtkApplication* app) {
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

void GtkMainWindow::create_web_view(const HostConfig& config) {
  GObjectPtr<WebKitWebsiteDataManager> data(
      webkit_website_data_manager_new("base-data-directory", launch_.data_dir.c_str(),
                                      "base-cache-directory", launch_.cache_dir.c_str(), nullptr));
  context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  // One page, loaded once: no back-forward or memory cache worth its memory.
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_asset_scheme(context_.get(), config, *launch_.assets, &GtkMainWindow::on_call_request);

  content_.reset(webkit_user_content_manager_new());
  desktop_font_ = std::make_unique<DesktopFontStyle>(content_.get());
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
  g_object_set_data(G_OBJECT(view()), kWindowOfView, this);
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

  // The configuration outlives the view (it is the launch's).
  g_signal_connect(view(), "decide-policy", G_CALLBACK(&decide_policy),
                   const_cast<HostConfig*>(&config));
  g_signal_connect(view(), "create",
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
  g_signal_connect(view(), "context-menu", G_CALLBACK(&trim_context_menu), nullptr);
  connect_tab_between_page_and_window();
}

// The window's own buttons and the page take turns in the Tab order. Tab into
// the page puts the focus on its first control (Shift+Tab on its last), not
// on the page as a whole, which a screen reader has no name for. Tab out of
// the page is WebKit's: it moves the focus on itself, then hands the key back
// as unhandled, and the window would move the focus once more; that key,
// known by its time, is dropped.
void GtkMainWindow::connect_tab_between_page_and_window() {
  g_signal_connect(
      view(), "focus",
      G_CALLBACK(+[](GtkWidget* view, GtkDirectionType direction, gpointer self) -> gboolean {
        const bool backward = direction == GTK_DIR_TAB_BACKWARD;
        if (gtk_widget_has_focus(view) || (!backward && direction != GTK_DIR_TAB_FORWARD)) {
          return FALSE;
        }
        gtk_widget_grab_focus(view);
        static_cast<GtkMainWindow*>(self)->evaluate_script(
            backward ? kFocusLastControl : kFocusFirstControl, {});
        return TRUE;
      }),
      this);
  g_signal_connect(window(), "key-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, gpointer data) -> gboolean {
                     if (key->keyval != GDK_KEY_Tab && key->keyval != GDK_KEY_ISO_Left_Tab &&
                         key->keyval != GDK_KEY_KP_Tab) {
                       return FALSE;
                     }
                     auto* self = static_cast<GtkMainWindow*>(data);
                     if (gtk_window_get_focus(self->window()) == GTK_WIDGET(self->view())) {
                       self->page_tab_time_ = key->time;
                       return FALSE;
                     }
                     if (key->time != self->page_tab_time_) return FALSE;
                     // WebKit waits for the key it hands back to come through the view,
                     // and until then passes the view's next key on without the page.
                     self->page_tab_time_ = 0;
                     gtk_widget_event(GTK_WIDGET(self->view()), reinterpret_cast<GdkEvent*>(key));
                     return TRUE;
                   }),
                   this);
}

void GtkMainWindow::add_start_script() {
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
void GtkMainWindow::start_watching() {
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
  g_signal_connect(folder_monitor_.get(), "changed",
                   G_CALLBACK(+[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer self) {
                     static_cast<GtkMainWindow*>(self)->watch_soon();
                   }),
                   this);
}

void GtkMainWindow::watch_soon() {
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

void GtkMainWindow::on_script_message(WebKitJavascriptResult* result) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (value == nullptr || !jsc_value_is_string(value)) return;
  GCharPtr text(jsc_value_to_string(value));
  if (text && launch_.on_message) launch_.on_message(*this, text.get());
}

}  // namespace murmurel::platform

namespace murmurel::platform {

// The call's JSON comes percent-encoded in a header (a header value holds
// only a narrow set of characters), the attached text as the body, in UTF-8.
void GtkMainWindow::on_call_request(WebKitURISchemeRequest* request) {
  auto response = std::make_shared<CallResponse>(request);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto* self = view != nullptr
                   ? static_cast<GtkMainWindow*>(g_object_get_data(G_OBJECT(view), kWindowOfView))
                   : nullptr;
  if (self == nullptr || !self->launch_.on_call_with_text) {
    response->fail_with("no window takes calls");
    return;
  }
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* encoded =
      headers != nullptr ? soup_message_headers_get_one(headers, kCallHeader) : nullptr;
  GCharPtr message(encoded != nullptr ? g_uri_unescape_string(encoded, nullptr) : nullptr);
  if (!message) {
    response->fail_with("the call has no readable JSON");
    return;
  }
  Result<std::string> body = read_body(request);
  if (!body) {
    response->fail_with(body.error());
    return;
  }
  self->launch_.on_call_with_text(
      *self, message.get(), std::move(*body),
      [response](std::string reply) { response->answer(std::move(reply)); });
}

}  // namespace murmurel::platform
