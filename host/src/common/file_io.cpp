#include "file_io.hpp"

#include <glib.h>

#include "gobject_ptr.hpp"

namespace murmurel {
namespace {

// "<path>: <cause>", the form the tools report every failure in. GLib's own
// message names its temporary file and ends in the system's text for the
// cause, which is what is kept.
std::string file_error(const std::filesystem::path& path, const GError* error) {
  const std::string_view message = error->message;
  const auto colon = message.rfind(": ");
  const std::string_view cause =
      colon == std::string_view::npos ? message : message.substr(colon + 2);
  return path.string() + ": " + std::string(cause);
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  GError* raw_error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &raw_error)) {
    const glib::GErrorPtr error(raw_error);
    return fail(file_error(path, error.get()));
  }
  const glib::GCharPtr owned(contents);
  return std::string(contents, length);
}

Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes) {
  GError* raw_error = nullptr;
  if (!g_file_set_contents_full(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0666, &raw_error)) {
    const glib::GErrorPtr error(raw_error);
    return fail(file_error(path, error.get()));
  }
  return {};
}

}  // namespace murmurel
