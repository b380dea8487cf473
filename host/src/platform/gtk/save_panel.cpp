#include "save_panel.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace murmurel::platform {
namespace {

using glib::GCharPtr;

// "json" -> "*.[jJ][sS][oO][nN]": GTK's patterns are case-sensitive.
std::string case_blind_pattern(const std::string& extension) {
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

GtkFileChooserNative* new_chooser(GtkWindow* parent, const SavePanelOptions& options) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new("Save", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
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
  return chooser;
}

}  // namespace

void SavePanel::open(Owner& owner, GtkWindow* parent, const SavePanelOptions& options,
                     SavePanelDone done) {
  GtkFileChooserNative* chooser = new_chooser(parent, options);
  owner.push_back(std::unique_ptr<SavePanel>(new SavePanel(owner, chooser, std::move(done))));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

SavePanel::SavePanel(Owner& owner, GtkFileChooserNative* chooser, SavePanelDone done)
    : owner_(owner), chooser_(chooser), done_(std::move(done)) {
  // `this` outlives the connection: the destructor disconnects it.
  g_signal_connect(chooser_.get(), "response", G_CALLBACK(&SavePanel::on_response), this);
}

SavePanel::~SavePanel() {
  g_signal_handlers_disconnect_by_data(chooser_.get(), this);
  // Hides the panel if it is still shown and drops the reference GTK holds while it is.
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_.get()));
}

void SavePanel::on_response(GtkNativeDialog* dialog, gint response, gpointer self) {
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

}  // namespace murmurel::platform
