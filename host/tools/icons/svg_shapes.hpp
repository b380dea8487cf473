// Reads the app icon's SVG: a square viewBox holding rects (optionally with
// rounded corners) and circles filled with plain colours. Everything outside
// that subset is refused with an error naming the line, element and
// attribute, so a new drawing feature can never be dropped from the icons
// without notice.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace murmurel::icons {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Shape {
  enum class Kind { kRect, kCircle };
  Kind kind = Kind::kRect;
  // Rect: top left corner x, y, width, height and corner radius.
  // Circle: centre x, y and radius; width and height stay 0.
  double x = 0, y = 0, width = 0, height = 0, radius = 0;
  Rgb fill;
  bool operator==(const Shape&) const = default;
};

struct ShapeDrawing {
  double origin_x = 0, origin_y = 0;  // the viewBox's top left corner
  double extent = 0;                  // its width, which equals its height
  std::vector<Shape> shapes;          // in document order: later ones paint over earlier
};

Result<ShapeDrawing> read_svg_shapes(std::string_view svg);

}  // namespace murmurel::icons
