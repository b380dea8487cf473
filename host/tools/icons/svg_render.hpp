// Renders the app icon SVG with librsvg into cairo image surfaces, so any
// drawing librsvg reads (paths, groups, transforms, gradients…) becomes the
// icons, and cairo writes the PNGs.
#pragma once

#include <librsvg/rsvg.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/gobject_ptr.hpp"
#include "core/result.hpp"

namespace murmurel::icons {

struct RgbaImage {
  int size = 0;                      // width and height in pixels
  std::vector<std::uint8_t> pixels;  // size * size * 4 bytes, rows top to bottom, straight alpha
};

// One render in the two forms the icon files take: pixels for the bitmap
// entries and the window icon, and the PNG cairo wrote from the same surface
// (so both decode to the same bytes).
struct IconImage {
  RgbaImage rgba;
  std::string png;
};

class SvgDrawing {
 public:
  // Relative references in the drawing resolve against `base`, the SVG's own path.
  static Result<SvgDrawing> parse(std::string_view svg, const std::filesystem::path& base);

  // The whole drawing fitted into a square of `size` pixels: centred, its
  // aspect kept, transparent around it. Fails for a size below 1 and for a
  // drawing that leaves every pixel transparent.
  Result<IconImage> render(int size) const;

 private:
  explicit SvgDrawing(RsvgHandle* handle) : handle_(handle) {}
  glib::GObjectPtr<RsvgHandle> handle_;
};

}  // namespace murmurel::icons
