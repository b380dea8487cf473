// Draws a shape drawing into a square RGBA image.
#pragma once

#include <cstdint>
#include <vector>

#include "svg_shapes.hpp"

namespace murmurel::icons {

struct RgbaImage {
  int size = 0;                      // width and height in pixels
  std::vector<std::uint8_t> pixels;  // size * size * 4 bytes, rows top to bottom, straight alpha
};

enum class Sampling {
  kEdges,       // supersample only the pixels a shape's outline passes through
  kEveryPixel,  // supersample everything: the slow reference the edge mode must equal
};

// An empty image for a size below 1. Each pixel's coverage comes from 16 x 16 samples; a sample
// takes the colour of the topmost shape holding it. Alpha is the covered fraction and the colour
// the mean over the covered samples.
RgbaImage rasterise(const ShapeDrawing& drawing, int size, Sampling sampling = Sampling::kEdges);

}  // namespace murmurel::icons
