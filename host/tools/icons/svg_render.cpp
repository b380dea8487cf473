/*
 * Parses an SVG with librsvg and draws it through cairo at a requested size, giving both RGBA
 * pixels and PNG bytes. parse yields the SvgDrawing that owns the librsvg handle; render draws
 * onto a fresh surface in each call, so one drawing can serve many sizes. Library failures come
 * back as failed Results carrying the library's own message.
 */
#include "svg_render.hpp"

#include <cairo.h>
#include <gio/gio.h>

#include <memory>

namespace murmurel::icons {
namespace {

struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;

struct ContextDestroy {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDestroy>;

// Takes over the error; the message is copied into the result before the local pointer goes out of
// scope.
std::string message_of(GError* raw) {
  const glib::GErrorPtr error(raw);
  return error != nullptr ? error->message : "unknown error";
}

// Cairo keeps premultiplied native-endian ARGB; undone with the rounding
// cairo's own PNG writer uses, so these bytes equal the PNG's decoded ones.
RgbaImage straight_rgba(cairo_surface_t* surface, int size) {
  RgbaImage image{size, std::vector<std::uint8_t>(std::size_t(size) * size * 4)};
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::uint8_t* out = image.pixels.data();
  for (int y = 0; y < size; ++y) {
    // The stride is in bytes and may be larger than size * 4, so rows are found through it.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < size; ++x, out += 4) {
      const std::uint32_t pixel = row[x];
      const std::uint32_t alpha = pixel >> 24;
      // The vector starts zeroed, so a skipped pixel stays four zero bytes, and the division below
      // never sees alpha 0.
      if (alpha == 0) continue;
      for (int channel = 0; channel < 3; ++channel) {
        const std::uint32_t value = (pixel >> (16 - 8 * channel)) & 0xff;
        // Adding half of alpha rounds to nearest: value 64 at alpha 128 gives (16320 + 64) / 128 =
        // 128.
        out[channel] = static_cast<std::uint8_t>((value * 255 + alpha / 2) / alpha);
      }
      out[3] = static_cast<std::uint8_t>(alpha);
    }
  }
  return image;
}

// Cairo delivers the PNG in pieces, so each call appends; `closure` must point to a std::string.
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

bool all_transparent(const RgbaImage& image) {
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 0) return false;
  }
  return true;
}

}  // namespace

Result<SvgDrawing> SvgDrawing::parse(std::string_view svg, const std::filesystem::path& base) {
  // The stream borrows the caller's bytes, which is enough because the handle is loaded completely
  // before parse returns.
  const glib::GObjectPtr<GInputStream> stream(
      g_memory_input_stream_new_from_data(svg.data(), static_cast<gssize>(svg.size()), nullptr));
  const glib::GObjectPtr<GFile> base_file(g_file_new_for_path(base.c_str()));
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_stream_sync(stream.get(), base_file.get(),
                                                        RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
  if (handle == nullptr) return fail(message_of(error));
  return SvgDrawing(handle);
}

Result<IconImage> SvgDrawing::render(int size) const {
  if (size < 1) return fail("cannot render an icon " + std::to_string(size) + " pixels wide");
  const SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return fail(cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  {
    // The inner scope ends the context before the surface's memory is read.
    const ContextPtr context(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, double(size), double(size)};
    GError* error = nullptr;
    if (!rsvg_handle_render_document(handle_.get(), context.get(), &viewport, &error)) {
      return fail(message_of(error));
    }
  }
  // Cairo requires a flush before direct access to the pixels, so that pending drawing has reached
  // them.
  cairo_surface_flush(surface.get());

  IconImage image{straight_rgba(surface.get(), size), {}};
  if (all_transparent(image.rgba)) {
    return fail("the drawing leaves every pixel transparent at " + std::to_string(size) + " px");
  }
  const cairo_status_t written =
      cairo_surface_write_to_png_stream(surface.get(), append_to_string, &image.png);
  if (written != CAIRO_STATUS_SUCCESS) {
    return fail(std::string("PNG encoding failed: ") + cairo_status_to_string(written));
  }
  return image;
}

}  // namespace murmurel::icons
