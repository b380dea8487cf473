#include "raster.hpp"

#include <algorithm>
#include <cmath>

namespace murmurel::icons {
namespace {

constexpr int kSamples = 16;  // per axis, per pixel

// Whether a point lies in the shape, boundary included. Supersampling decides
// with this test alone, so that a pixel's value does not depend on whether it
// was classified as an edge pixel.
bool contains(const Shape& shape, double px, double py) {
  if (shape.kind == Shape::Kind::kCircle) {
    return std::hypot(px - shape.x, py - shape.y) <= shape.radius;
  }
  if (px < shape.x || px > shape.x + shape.width || py < shape.y || py > shape.y + shape.height) {
    return false;
  }
  // Distance from the nearest corner centre, for points in the corner boxes.
  const double r = shape.radius;
  const double cx = std::clamp(px, shape.x + r, shape.x + shape.width - r);
  const double cy = std::clamp(py, shape.y + r, shape.y + shape.height - r);
  return std::hypot(px - cx, py - cy) <= r;
}

// Signed Euclidean distance to the outline, negative inside.
double signed_distance(const Shape& shape, double px, double py) {
  if (shape.kind == Shape::Kind::kCircle) {
    return std::hypot(px - shape.x, py - shape.y) - shape.radius;
  }
  const double r = shape.radius;
  const double half_w = shape.width / 2, half_h = shape.height / 2;
  const double qx = std::abs(px - (shape.x + half_w)) - (half_w - r);
  const double qy = std::abs(py - (shape.y + half_h)) - (half_h - r);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  const double inside = std::min(std::max(qx, qy), 0.0);
  return outside + inside - r;
}

std::uint8_t channel(double value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

void put(std::uint8_t* pixel, double r, double g, double b, double alpha) {
  pixel[0] = channel(r);
  pixel[1] = channel(g);
  pixel[2] = channel(b);
  pixel[3] = channel(alpha);
}

class Painter {
 public:
  Painter(const ShapeDrawing& drawing, int size) : drawing_(drawing), unit_(drawing.extent / size) {
    // Every sample lies within this distance of its pixel's centre.
    reach_ = unit_ * std::sqrt(0.5) * (1 + 1e-9);
  }

  void supersample(int column, int row, std::uint8_t* pixel) const {
    double r = 0, g = 0, b = 0;
    int covered = 0;
    for (int sy = 0; sy < kSamples; ++sy) {
      for (int sx = 0; sx < kSamples; ++sx) {
        const double px = drawing_.origin_x + (column + (sx + 0.5) / kSamples) * unit_;
        const double py = drawing_.origin_y + (row + (sy + 0.5) / kSamples) * unit_;
        const Shape* top = nullptr;
        for (const Shape& shape : drawing_.shapes) {
          if (contains(shape, px, py)) top = &shape;
        }
        if (top == nullptr) continue;
        r += top->fill.r / 255.0;
        g += top->fill.g / 255.0;
        b += top->fill.b / 255.0;
        ++covered;
      }
    }
    const double n = covered > 0 ? covered : 1;
    put(pixel, r / n, g / n, b / n, covered / double(kSamples * kSamples));
  }

  // Fills the pixel and returns true when no outline comes within reach of
  // its centre, so every sample would agree on the topmost shape.
  bool paint_if_uniform(int column, int row, std::uint8_t* pixel) const {
    const double px = drawing_.origin_x + (column + 0.5) * unit_;
    const double py = drawing_.origin_y + (row + 0.5) * unit_;
    const Shape* top = nullptr;
    for (const Shape& shape : drawing_.shapes) {
      const double distance = signed_distance(shape, px, py);
      if (std::abs(distance) <= reach_) return false;
      if (distance < 0) top = &shape;
    }
    if (top == nullptr) {
      put(pixel, 0, 0, 0, 0);
    } else {
      put(pixel, top->fill.r / 255.0, top->fill.g / 255.0, top->fill.b / 255.0, 1);
    }
    return true;
  }

 private:
  const ShapeDrawing& drawing_;
  double unit_;  // drawing units per pixel
  double reach_;
};

}  // namespace

RgbaImage rasterise(const ShapeDrawing& drawing, int size, Sampling sampling) {
  RgbaImage image;
  if (size < 1) return image;
  image.size = size;
  image.pixels.resize(static_cast<std::size_t>(size) * size * 4);
  const Painter painter(drawing, size);
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      std::uint8_t* pixel = &image.pixels[(static_cast<std::size_t>(row) * size + column) * 4];
      if (sampling == Sampling::kEdges && painter.paint_if_uniform(column, row, pixel)) continue;
      painter.supersample(column, row, pixel);
    }
  }
  return image;
}

}  // namespace murmurel::icons
