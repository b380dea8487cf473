#include "png_encode.hpp"

#include <png.h>

namespace murmurel::icons {

Result<std::string> encode_png(const RgbaImage& image) {
  if (image.size <= 0 || image.pixels.size() != std::size_t(image.size) * image.size * 4) {
    return fail("cannot encode a " + std::to_string(image.size) + " pixel image of " +
                std::to_string(image.pixels.size()) + " bytes as PNG");
  }
  // libpng's simplified API reports errors in the structure instead of
  // jumping out with longjmp, which would skip C++ destructors.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.size);
  png.height = static_cast<png_uint_32>(image.size);
  png.format = PNG_FORMAT_RGBA;
  // An upper bound on the encoded size, so the image is compressed only once.
  png_alloc_size_t length = PNG_IMAGE_PNG_SIZE_MAX(png);
  std::string bytes(length, '\0');
  if (!png_image_write_to_memory(&png, bytes.data(), &length, 0, image.pixels.data(), 0, nullptr)) {
    const std::string message = png.message;
    png_image_free(&png);
    return fail("PNG encoding failed: " + message);
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace murmurel::icons
