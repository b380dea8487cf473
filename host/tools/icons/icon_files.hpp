// The icon file formats built from rendered images: Windows .ico, Apple
// .icns and the C++ source that compiles the window icon into the host.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "svg_render.hpp"

namespace murmurel::icons {

// One entry per image, in the order given; sizes 1 to 256. Entries below
// 256 px are classic 32-bit DIBs; the 256 px one is a PNG (see icon_files.cpp).
Result<std::string> encode_ico(std::span<const IconImage> images);

struct IcnsElement {
  std::string type;  // four-character code, e.g. "ic08"
  std::string data;  // the payload, here always a PNG
};

// A 'icns' header with the file's length, then each element with its own
// 8-byte header, in the order given.
Result<std::string> encode_icns(std::span<const IcnsElement> elements);

// C++ source defining murmurel::compiled_window_icon() over the image's bytes.
std::string window_icon_source(const RgbaImage& image);

}  // namespace murmurel::icons
