// PNG encoding of rendered icons (8-bit RGBA, via libpng).
#pragma once

#include <string>

#include "core/result.hpp"
#include "raster.hpp"

namespace murmurel::icons {

Result<std::string> encode_png(const RgbaImage& image);

}  // namespace murmurel::icons
