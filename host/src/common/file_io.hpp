// Whole-file reads and replacements, with errors as values. GLib does the
// work: its replacement writes a temporary file beside the target, flushes it
// and renames it over the target.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace murmurel {

Result<std::string> read_whole_file(const std::filesystem::path& path);

// Readers see the old file or the new one, never a part, and a failed write
// leaves the old file as it was.
Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace murmurel
