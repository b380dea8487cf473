// Whole-file reads and writes for the build tools, with errors as values.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace murmurel::icons {

Result<std::string> read_whole_file(const std::filesystem::path& path);

// Writes the bytes under a temporary name in the same folder, then renames it
// over `path`: readers see the old file or the new one, never a part, and a
// failed write leaves the old file as it was.
Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace murmurel::icons
