// The build-time icon renderer: the SVG subset it reads, the rasteriser, and
// the files it writes, decoded by gdk-pixbuf rather than by this code.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/host_config.hpp"
#include "file_text.hpp"
#include "icons/icon_files.hpp"
#include "icons/icon_set.hpp"
#include "icons/raster.hpp"
#include "icons/svg_shapes.hpp"

namespace murmurel::icons {

// Readable failure output for shapes.
void PrintTo(const Shape& shape, std::ostream* out) {
  char fill[8];
  std::snprintf(fill, sizeof fill, "#%02x%02x%02x", shape.fill.r, shape.fill.g, shape.fill.b);
  *out << (shape.kind == Shape::Kind::kRect ? "rect" : "circle") << " x=" << shape.x
       << " y=" << shape.y << " w=" << shape.width << " h=" << shape.height << " r=" << shape.radius
       << " fill=" << fill;
}

namespace {

namespace fs = std::filesystem;
using testing_support::put;
using testing_support::slurp;

Result<ShapeDrawing> app_icon() {
  return read_svg_shapes(slurp(MURMUREL_APP_ICON_SVG));
}

Shape rect(double x, double y, double w, double h, double r, Rgb fill) {
  return {Shape::Kind::kRect, x, y, w, h, r, fill};
}

Shape circle(double cx, double cy, double r, Rgb fill) {
  return {Shape::Kind::kCircle, cx, cy, 0, 0, r, fill};
}

constexpr Rgb kTile{0x4a, 0x15, 0x4b};
constexpr Rgb kWhite{0xff, 0xff, 0xff};
constexpr Rgb kBlue{0x36, 0xc5, 0xf0};
constexpr Rgb kGreen{0x2e, 0xb6, 0x7d};
constexpr Rgb kYellow{0xec, 0xb2, 0x2e};
constexpr Rgb kRed{0xe0, 0x1e, 0x5a};

TEST(SvgShapes, ReadsTheAppIconAsItsSevenShapesInDocumentOrder) {
  const Result<ShapeDrawing> drawing = app_icon();
  ASSERT_TRUE(drawing.ok()) << drawing.error();
  EXPECT_EQ(drawing->origin_x, 0);
  EXPECT_EQ(drawing->origin_y, 0);
  EXPECT_EQ(drawing->extent, 64);
  const std::vector<Shape> expected{
      rect(0, 0, 64, 64, 14, kTile), rect(29, 16, 6, 20, 3, kWhite), rect(16, 29, 20, 6, 3, kWhite),
      circle(42, 22, 6, kBlue),      circle(22, 42, 6, kGreen),      circle(42, 42, 6, kYellow),
      circle(22, 22, 6, kRed),
  };
  EXPECT_EQ(drawing->shapes, expected);
}

struct ReadCase {
  const char* name;
  const char* svg;
  double origin, extent;
  Shape shape;
};

TEST(SvgShapes, ReadsTheOptionalAndAlternativeForms) {
  for (const ReadCase& c : {
           ReadCase{"#rgb fill, x and y default to 0",
                    R"(<svg viewBox="0 0 8 8"><rect width="4" height="2" fill="#f80"/></svg>)", 0,
                    8, rect(0, 0, 4, 2, 0, {0xff, 0x88, 0x00})},
           ReadCase{"declaration, comments, single quotes, end tag, commas, +, exponent, upper hex",
                    "<?xml version=\"1.0\"?>\n<!-- app icon -->\n"
                    "<svg xmlns='http://www.w3.org/2000/svg' viewBox=' -2,-2, 8 ,8 '>\n"
                    "  <!-- dot --><circle cx='4' cy='+4' r='1.5e0' fill=' #ABCDEF '></circle>\n"
                    "</svg>\n",
                    -2, 8, circle(4, 4, 1.5, {0xab, 0xcd, 0xef})},
           ReadCase{
               "rx beyond half of a square's side gives a circle's corners",
               R"(<svg viewBox="0 0 8 8"><rect width="4" height="4" rx="9" fill="#000"/></svg>)", 0,
               8, rect(0, 0, 4, 4, 2, {0, 0, 0})},
       }) {
    SCOPED_TRACE(c.name);
    const Result<ShapeDrawing> drawing = read_svg_shapes(c.svg);
    ASSERT_TRUE(drawing.ok()) << drawing.error();
    EXPECT_EQ(drawing->origin_x, c.origin);
    EXPECT_EQ(drawing->origin_y, c.origin);
    EXPECT_EQ(drawing->extent, c.extent);
    EXPECT_EQ(drawing->shapes, std::vector<Shape>{c.shape});
  }
}

struct RefusalCase {
  std::string svg;
  const char* error;  // the whole message
};

std::string in_svg(const std::string& body) {
  return "<svg viewBox=\"0 0 64 64\">\n" + body + "\n</svg>\n";
}

TEST(SvgShapes, RefusesWhatItCannotDrawNamingTheLineElementAndAttribute) {
  const std::string dot = R"(<circle cx="1" cy="1" r="1" fill="#000"/>)";
  for (const RefusalCase& c : std::initializer_list<RefusalCase>{
           {"", "no <svg> element"},
           {"<!DOCTYPE svg>" + in_svg(dot), "line 1: unsupported markup '<!DOCTYPE'"},
           {"<html>" + dot + "</html>", "line 1: the document must start with <svg>, not <html>"},
           {"<svg width=\"64\" height=\"64\">" + dot + "</svg>",
            "line 1: <svg>: attribute 'viewBox' is missing"},
           {"<svg viewBox=\"0 0 64 32\">" + dot + "</svg>",
            "line 1: <svg>: attribute 'viewBox' = '0 0 64 32' is not square; icons need equal "
            "width and height"},
           {"<svg viewBox=\"0 0 64\">" + dot + "</svg>",
            "line 1: <svg>: attribute 'viewBox' = '0 0 64' is not four numbers (min-x min-y width "
            "height)"},
           {"<svg viewBox=\"0 0 0 0\">" + dot + "</svg>",
            "line 1: <svg>: attribute 'viewBox' = '0 0 0 0' has no area; width and height must be "
            "greater than 0"},
           {"<svg viewBox=\"0 0 8 8\" fill=\"#fff\">" + dot + "</svg>",
            "line 1: <svg>: unsupported attribute 'fill'"},
           {"<svg viewBox=\"0 0 8 8\"/>", "line 1: <svg> holds no shapes"},
           {in_svg("  <!-- nothing -->"), "line 1: <svg> holds no shapes"},
           {in_svg(dot + "\n<g>" + dot + "</g>"), "line 3: unsupported element <g>"},
           {in_svg("<path d=\"M0 0h4v4z\" fill=\"#000\"/>"), "line 2: unsupported element <path>"},
           {in_svg("<rect width=\"4\" height=\"4\" fill=\"#000\" transform=\"rotate(45)\"/>"),
            "line 2: <rect>: unsupported attribute 'transform'"},
           {in_svg("<rect width=\"4\" height=\"4\" rx=\"1\" ry=\"2\" fill=\"#000\"/>"),
            "line 2: <rect>: unsupported attribute 'ry'"},
           {in_svg("<rect height=\"4\" fill=\"#000\"/>"),
            "line 2: <rect>: attribute 'width' is missing"},
           {in_svg("<rect width=\"10px\" height=\"4\" fill=\"#000\"/>"),
            "line 2: <rect>: attribute 'width' = '10px' is not a plain number"},
           {in_svg("<rect width=\"nan\" height=\"4\" fill=\"#000\"/>"),
            "line 2: <rect>: attribute 'width' = 'nan' is not a plain number"},
           {in_svg("<rect width=\"4\" height=\"-3\" fill=\"#000\"/>"),
            "line 2: <rect>: attribute 'height' = '-3' must be greater than 0"},
           {in_svg("<rect width=\"4\" height=\"4\" rx=\"-1\" fill=\"#000\"/>"),
            "line 2: <rect>: attribute 'rx' = '-1' must not be negative"},
           {in_svg("<rect width=\"6\" height=\"20\" rx=\"5\" fill=\"#000\"/>"),
            "line 2: <rect>: attribute 'rx' = '5' exceeds half the width or height, which makes "
            "elliptical corners"},
           {in_svg("<circle cx=\"1\" r=\"1\" fill=\"#000\"/>"),
            "line 2: <circle>: attribute 'cy' is missing"},
           {in_svg("<circle cx=\"1\" cy=\"1\" r=\"0\" fill=\"#000\"/>"),
            "line 2: <circle>: attribute 'r' = '0' must be greater than 0"},
           {in_svg("<circle cx=\"1\" cy=\"1\" r=\"1\"/>"),
            "line 2: <circle>: attribute 'fill' is missing"},
           {in_svg("<circle cx=\"1\" cy=\"1\" r=\"1\" fill=\"red\"/>"),
            "line 2: <circle>: attribute 'fill' = 'red' is not a #rrggbb or #rgb colour"},
           {in_svg("<circle cx=\"1\" cy=\"1\" r=\"1\" fill=\"#12345\"/>"),
            "line 2: <circle>: attribute 'fill' = '#12345' is not a #rrggbb or #rgb colour"},
           {in_svg("<circle cx=\"1\" cy=\"1\" r=\"1\" fill=\"#12345g\"/>"),
            "line 2: <circle>: attribute 'fill' = '#12345g' is not a #rrggbb or #rgb colour"},
           {in_svg("<circle cx=\"1\" cx=\"2\" cy=\"1\" r=\"1\" fill=\"#000\"/>"),
            "line 2: <circle>: attribute 'cx' appears twice"},
           {in_svg("<circle cx=1 cy=\"1\" r=\"1\" fill=\"#000\"/>"),
            "line 2: <circle>: attribute 'cx' has an unquoted value"},
           {in_svg("<circle cx=\"1\" cy=\"1\" r=\"1\" fill=\"#000\"><title>dot</title></circle>"),
            "line 2: <circle> may not contain <title>"},
           {in_svg(dot + "\nhello"), "line 3: unexpected text 'hello'"},
           {"<svg viewBox=\"0 0 8 8\">\n" + dot, "line 2: the document ends before </svg>"},
           {"<svg viewBox=\"0 0 8 8\">\n<rect width=\"1\"", "line 2: unterminated tag <rect>"},
           {in_svg(dot) + dot, "line 4: unexpected content after </svg>"},
       }) {
    SCOPED_TRACE(c.svg);
    const Result<ShapeDrawing> drawing = read_svg_shapes(c.svg);
    ASSERT_FALSE(drawing.ok());
    EXPECT_EQ(drawing.error(), c.error);
  }
}

// Shapes meeting pixel edges exactly, one smaller than a pixel, one partly
// off the canvas, overlapping colours and a viewBox not starting at 0.
constexpr const char* kAwkwardDrawing = R"(<svg viewBox="-3 -3 30 30">
  <rect x="-3" y="-3" width="15" height="15" fill="#102030"/>
  <rect x="1.3" y="2.9" width="19.1" height="7.7" rx="3.85" fill="#fedcba"/>
  <circle cx="11" cy="13" r="0.2" fill="#00ff00"/>
  <circle cx="25" cy="25" r="6" fill="#abc"/>
  <rect x="4" y="14" width="9" height="9" rx="2" fill="#808080"/>
</svg>)";

TEST(Raster, SupersamplingOnlyEdgePixelsGivesTheSameBytesAsEveryPixel) {
  const Result<ShapeDrawing> icon = app_icon();
  ASSERT_TRUE(icon.ok()) << icon.error();
  const Result<ShapeDrawing> awkward = read_svg_shapes(kAwkwardDrawing);
  ASSERT_TRUE(awkward.ok()) << awkward.error();
  for (const ShapeDrawing* drawing : {&*icon, &*awkward}) {
    for (int size : {1, 7, 16, 24, 30, 32, 37, 64, 128, 256}) {
      SCOPED_TRACE(testing::Message()
                   << (drawing == &*icon ? "app icon" : "awkward") << " at " << size);
      const RgbaImage fast = rasterise(*drawing, size);
      const RgbaImage reference = rasterise(*drawing, size, Sampling::kEveryPixel);
      ASSERT_EQ(fast.size, size);
      ASSERT_EQ(fast.pixels.size(), std::size_t(size) * size * 4);
      EXPECT_EQ(fast.pixels, reference.pixels);
    }
  }
}

TEST(Raster, AppIconAt32IsTheCompiledWindowIcon) {
  const Result<ShapeDrawing> icon = app_icon();
  ASSERT_TRUE(icon.ok()) << icon.error();
  const std::span<const unsigned char> compiled = compiled_window_icon();
  const RgbaImage rendered = rasterise(*icon, 32);
  EXPECT_EQ(rendered.pixels, std::vector<std::uint8_t>(compiled.begin(), compiled.end()));
}

// An image as gdk-pixbuf decodes it, converted to tight RGBA rows.
struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::string error;  // empty when decoding worked
};

Decoded take_pixbuf(GdkPixbuf* pixbuf, GError* error) {
  Decoded decoded;
  if (pixbuf == nullptr) {
    decoded.error = error != nullptr ? error->message : "no image";
    if (error != nullptr) g_error_free(error);
    return decoded;
  }
  decoded.width = gdk_pixbuf_get_width(pixbuf);
  decoded.height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < decoded.height; ++y) {
    for (int x = 0; x < decoded.width; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      decoded.rgba.insert(decoded.rgba.end(),
                          {p[0], p[1], p[2], channels == 4 ? p[3] : guchar(255)});
    }
  }
  return decoded;
}

Decoded decode_file(const fs::path& path) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  Decoded decoded = take_pixbuf(pixbuf, error);
  if (pixbuf != nullptr) g_object_unref(pixbuf);
  return decoded;
}

Decoded decode_bytes(std::string_view bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  Decoded decoded;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                              &error) &&
      gdk_pixbuf_loader_close(loader, &error)) {
    decoded = take_pixbuf(gdk_pixbuf_loader_get_pixbuf(loader), nullptr);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
    decoded = take_pixbuf(nullptr, error);
  }
  g_object_unref(loader);
  return decoded;
}

std::uint32_t le(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count; i-- > 0;) value = value << 8 | std::uint8_t(bytes.at(at + i));
  return value;
}

std::uint32_t be32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | std::uint8_t(bytes.at(at + i));
  return value;
}

bool is_png(std::string_view bytes) {
  return bytes.starts_with("\x89PNG\r\n\x1a\n");
}

// Renders the app icon once per size for the file checks.
class IconSetTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/murmurel-icons-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const Result<void> made =
        make_icon_set(MURMUREL_APP_ICON_SVG, dir_ / "icons", dir_ / "window_icon.cpp");
    ASSERT_TRUE(made.ok()) << made.error();
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static const RgbaImage& render(int size) {
    static std::map<int, RgbaImage> renders;
    auto found = renders.find(size);
    if (found == renders.end()) {
      const Result<ShapeDrawing> icon = app_icon();
      if (!icon.ok()) ADD_FAILURE() << icon.error();
      found = renders.emplace(size, icon.ok() ? rasterise(*icon, size) : RgbaImage{}).first;
    }
    return found->second;
  }

  inline static fs::path dir_;
};

TEST_F(IconSetTest, PngFilesDecodeToTheAppIconAtTheirSizes) {
  struct Probe {
    double x, y;  // in drawing units
    Rgb colour;
    unsigned alpha;
  };
  const Probe probes[] = {
      {0.5, 0.5, {0, 0, 0}, 0}, {63.5, 63.5, {0, 0, 0}, 0}, {3, 32, kTile, 255},
      {32, 32, kWhite, 255},    {42, 22, kBlue, 255},       {22, 42, kGreen, 255},
      {42, 42, kYellow, 255},   {22, 22, kRed, 255},
  };
  for (auto [name, size] : {std::pair{"32x32.png", 32}, std::pair{"128x128.png", 128},
                            std::pair{"128x128@2x.png", 256}, std::pair{"256x256.png", 256}}) {
    SCOPED_TRACE(name);
    const Decoded png = decode_file(dir_ / "icons" / name);
    ASSERT_EQ(png.error, "");
    ASSERT_EQ(png.width, size);
    ASSERT_EQ(png.height, size);
    EXPECT_EQ(png.rgba, render(size).pixels);
    for (const Probe& probe : probes) {
      const int x = int(probe.x * size / 64), y = int(probe.y * size / 64);
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      const std::uint8_t* p = &png.rgba[(y * size + x) * 4];
      EXPECT_EQ(p[3], probe.alpha);
      if (probe.alpha == 0) continue;
      EXPECT_EQ((Rgb{p[0], p[1], p[2]}), probe.colour);
    }
  }
  EXPECT_EQ(slurp(dir_ / "window_icon.cpp"), window_icon_source(render(32)));
}

// gdk-pixbuf skips PNG entries in an .ico (it takes them for compressed
// bitmaps), so each entry is checked on its own: a bitmap entry wrapped as a
// one-entry .ico, the PNG entry as a PNG.
TEST_F(IconSetTest, IcoHoldsBitmapEntriesUpTo64AndAPngAt256) {
  const std::string ico = slurp(dir_ / "icons" / "icon.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(le(ico, 0, 2), 0u);  // reserved
  EXPECT_EQ(le(ico, 2, 2), 1u);  // icon, not cursor
  const int sizes[] = {16, 24, 32, 48, 64, 256};
  ASSERT_EQ(le(ico, 4, 2), std::size(sizes));
  std::vector<std::pair<std::size_t, std::size_t>> stored;  // offset, length
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    const int size = sizes[i];
    SCOPED_TRACE(testing::Message() << size << " px entry");
    const std::size_t entry = 6 + 16 * i;
    EXPECT_EQ(le(ico, entry, 1), size == 256 ? 0u : unsigned(size));
    EXPECT_EQ(le(ico, entry + 1, 1), size == 256 ? 0u : unsigned(size));
    EXPECT_EQ(le(ico, entry + 4, 2), 1u);   // planes
    EXPECT_EQ(le(ico, entry + 6, 2), 32u);  // bits per pixel
    const std::uint32_t length = le(ico, entry + 8, 4);
    const std::uint32_t offset = le(ico, entry + 12, 4);
    ASSERT_LE(offset + std::size_t(length), ico.size());
    stored.emplace_back(offset, length);
    const std::string_view payload = std::string_view(ico).substr(offset, length);

    if (size == 256) {
      ASSERT_TRUE(is_png(payload));
      const Decoded png = decode_bytes(payload);
      ASSERT_EQ(png.error, "");
      ASSERT_EQ(png.width, 256);
      EXPECT_EQ(png.rgba, render(256).pixels);
      continue;
    }
    const std::size_t mask_row = (size + 31) / 32 * 4;
    ASSERT_EQ(length, 40 + size * size * 4 + mask_row * size);
    EXPECT_EQ(le(payload, 0, 4), 40u);
    EXPECT_EQ(le(payload, 4, 4), unsigned(size));
    EXPECT_EQ(le(payload, 8, 4), 2u * size);  // colour and mask rows
    EXPECT_EQ(le(payload, 14, 2), 32u);
    EXPECT_EQ(le(payload, 16, 4), 0u);  // uncompressed

    std::string single = ico.substr(0, 4) + std::string("\x01\x00", 2) + ico.substr(entry, 12);
    single += std::string("\x16\x00\x00\x00", 4);  // its payload right after the directory
    single += payload;
    const Decoded bitmap = decode_bytes(single);
    ASSERT_EQ(bitmap.error, "");
    ASSERT_EQ(bitmap.width, size);
    ASSERT_EQ(bitmap.height, size);
    EXPECT_EQ(bitmap.rgba, render(size).pixels);

    // The mask, which gdk-pixbuf ignores beside alpha: bottom-up rows, set
    // where a pixel is less than half covered.
    const std::string_view mask = payload.substr(40 + size * size * 4);
    int mismatches = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const std::uint8_t bits = mask[(size - 1 - y) * mask_row + x / 8];
        const bool transparent = bits & (0x80 >> (x % 8));
        mismatches += transparent != (render(size).pixels[(y * size + x) * 4 + 3] < 128);
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
  // The payloads fill the rest of the file without gaps or overlaps.
  std::sort(stored.begin(), stored.end());
  std::size_t end = 6 + 16 * std::size(sizes);
  for (const auto& [offset, length] : stored) {
    EXPECT_EQ(offset, end);
    end = offset + length;
  }
  EXPECT_EQ(end, ico.size());

  // As a whole file gdk-pixbuf takes the largest entry it can read; with the
  // PNG stored after that entry it would misread it.
  const Decoded whole = decode_file(dir_ / "icons" / "icon.ico");
  ASSERT_EQ(whole.error, "");
  ASSERT_EQ(whole.width, 64);
  EXPECT_EQ(whole.rgba, render(64).pixels);
}

// gdk-pixbuf's icns loader knows only ic08 and ic09 of the PNG types, so the
// others are checked by walking the file and decoding each payload as PNG.
TEST_F(IconSetTest, IcnsHoldsEveryTypeAsAPngOfItsSize) {
  const std::string icns = slurp(dir_ / "icons" / "icon.icns");
  ASSERT_GE(icns.size(), 8u);
  EXPECT_EQ(icns.substr(0, 4), "icns");
  EXPECT_EQ(be32(icns, 4), icns.size());
  const std::pair<const char*, int> expected[] = {
      {"icp4", 16},  {"icp5", 32},  {"ic11", 32},  {"ic12", 64},  {"ic07", 128},
      {"ic13", 256}, {"ic08", 256}, {"ic14", 512}, {"ic09", 512}, {"ic10", 1024},
  };
  std::size_t at = 8;
  for (const auto& [type, size] : expected) {
    SCOPED_TRACE(type);
    ASSERT_LE(at + 8, icns.size());
    EXPECT_EQ(icns.substr(at, 4), type);
    const std::uint32_t length = be32(icns, at + 4);
    ASSERT_GE(length, 8u);
    ASSERT_LE(at + length, icns.size());
    const std::string_view payload = std::string_view(icns).substr(at + 8, length - 8);
    ASSERT_TRUE(is_png(payload));
    const Decoded png = decode_bytes(payload);
    ASSERT_EQ(png.error, "");
    ASSERT_EQ(png.width, size);
    ASSERT_EQ(png.height, size);
    EXPECT_EQ(png.rgba, render(size).pixels);
    at += length;
  }
  EXPECT_EQ(at, icns.size());

  // Of two matching elements gdk-pixbuf keeps the later: ic09, 512 px.
  const Decoded whole = decode_file(dir_ / "icons" / "icon.icns");
  ASSERT_EQ(whole.error, "");
  ASSERT_EQ(whole.width, 512);
  EXPECT_EQ(whole.rgba, render(512).pixels);
}

class IconSetFailure : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/murmurel-icons-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "icons");
    put(dir_ / "icons" / "icon.ico", "previous");
    put(dir_ / "window_icon.cpp", "previous");
    put(dir_ / "bad.svg", in_svg(R"(<g/>)"));
    put(dir_ / "a_file", "");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Everything under the folder whose name marks an unfinished write.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      if (entry.path().filename().string().find(".tmp") != std::string::npos) {
        found.push_back(entry.path().string());
      }
    }
    return found;
  }

  fs::path dir_;
};

TEST_F(IconSetFailure, ReportsTheCauseAndLeavesNoPartialFile) {
  struct Case {
    const char* name;
    fs::path svg, output_dir, window_icon;
    std::string error;
    bool icons_untouched;  // false: failed after the icons were replaced
  };
  for (const Case& c : {
           Case{"missing svg", dir_ / "none.svg", dir_ / "icons", dir_ / "window_icon.cpp",
                (dir_ / "none.svg").string() + ": No such file or directory", true},
           Case{"unsupported svg", dir_ / "bad.svg", dir_ / "icons", dir_ / "window_icon.cpp",
                (dir_ / "bad.svg").string() + ": line 2: unsupported element <g>", true},
           Case{"output folder is a file", MURMUREL_APP_ICON_SVG, dir_ / "a_file",
                dir_ / "window_icon.cpp", (dir_ / "a_file").string() + ": Not a directory", true},
           Case{"window icon folder missing", MURMUREL_APP_ICON_SVG, dir_ / "icons",
                dir_ / "none" / "window_icon.cpp",
                (dir_ / "none" / "window_icon.cpp").string() + ": No such file or directory",
                false},
       }) {
    SCOPED_TRACE(c.name);
    const Result<void> made = make_icon_set(c.svg, c.output_dir, c.window_icon);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), c.error);
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    EXPECT_EQ(slurp(dir_ / "window_icon.cpp"), "previous");
    if (c.icons_untouched) {
      EXPECT_EQ(slurp(dir_ / "icons" / "icon.ico"), "previous");
      EXPECT_FALSE(fs::exists(dir_ / "icons" / "32x32.png"));
    } else {
      EXPECT_TRUE(is_png(slurp(dir_ / "icons" / "32x32.png")));
    }
  }
}

TEST_F(IconSetFailure, ToolExitsNonZeroWithOneLineOnStderr) {
  struct Case {
    const char* name;
    std::string arguments;
    int status;
    std::string stderr_text;
  };
  const std::string svg = (dir_ / "bad.svg").string();
  const std::string out = (dir_ / "icons").string();
  for (const Case& c : {
           Case{"no arguments", "", 2,
                "usage: make_icons <app icon .svg> <output dir> <window icon .cpp>\n"},
           Case{"too few arguments", svg + " " + out, 2,
                "usage: make_icons <app icon .svg> <output dir> <window icon .cpp>\n"},
           Case{"unsupported svg", svg + " " + out + " " + (dir_ / "w.cpp").string(), 1,
                "make_icons: " + svg + ": line 2: unsupported element <g>\n"},
       }) {
    SCOPED_TRACE(c.name);
    const fs::path captured = dir_ / "stderr.txt";
    const std::string command =
        std::string(MURMUREL_MAKE_ICONS) + " " + c.arguments + " >/dev/null 2>" + captured.string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_EQ(slurp(captured), c.stderr_text);
  }
}

}  // namespace
}  // namespace murmurel::icons
