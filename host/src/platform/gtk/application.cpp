// GTK 3 + WebKitGTK 4.1 backend: the application, which makes the one main
// window and runs the event loop.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "common/gobject_ptr.hpp"
#include "main_window.hpp"
#include "platform/platform.hpp"

namespace murmurel::platform {
namespace {

// Lives on the stack of run_application and is the data of the "activate" handler. A null window
// means no activation has come yet, which is how on_activate tells the first start from a repeat.
struct AppState {
  const LaunchSpec* launch = nullptr;
  std::unique_ptr<GtkMainWindow> window;
};

void on_activate(GtkApplication* app, gpointer data) {
  auto* state = static_cast<AppState*>(data);
  if (state->window) {
    // A second start of the app raises the window that is already open.
    state->window->present();
    return;
  }
  state->window = std::make_unique<GtkMainWindow>(app, *state->launch);
  // The callback runs before the load begins, so what it sets on the window is in place for the
  // first page.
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
  // Checked first because GApplication accepts only a valid id; a name without a dot, for example,
  // is refused here with a readable error.
  if (!g_application_id_is_valid(identifier.c_str())) {
    return fail("invalid application identifier " + identifier);
  }
  g_set_prgname(identifier.c_str());  // matches the window to a desktop entry of that name
  g_set_application_name(std::string(launch.config->product_name).c_str());
  // Without flags, a second process with this identifier passes its activation to the first, whose
  // on_activate raises the open window. Non-unique processes each make their own.
  const auto flags =
      launch.single_instance ? static_cast<GApplicationFlags>(0) : G_APPLICATION_NON_UNIQUE;
  glib::GObjectPtr<GtkApplication> app(gtk_application_new(identifier.c_str(), flags));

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
  // Quitting ends the loop but leaves the window object in place, so it is destroyed here, while
  // the application is still referenced.
  state.window.reset();
  return status;
}

}  // namespace murmurel::platform
