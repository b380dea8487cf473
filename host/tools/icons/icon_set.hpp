// Every icon the app ships, rendered from the one app icon SVG.
#pragma once

#include <filesystem>

#include "core/result.hpp"

namespace murmurel::icons {

// Writes into `output_dir` (created if missing) 32x32.png, 128x128.png,
// 128x128@2x.png (256 px), 256x256.png, icon.ico and icon.icns, and the
// window icon's C++ source at `window_icon_source`. Everything is rendered
// and encoded before the first file is written, so a bad SVG changes nothing.
Result<void> make_icon_set(const std::filesystem::path& svg,
                           const std::filesystem::path& output_dir,
                           const std::filesystem::path& window_icon_source);

}  // namespace murmurel::icons
