// The build-time icon renderer: librsvg's drawing of the app icon and of SVG
// features a designer may use, and the files it writes, decoded by
// gdk-pixbuf rather than by this code.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/host_config.hpp"
#include "file_text.hpp"
#include "icons/icon_files.hpp"
#include "icons/icon_set.hpp"
#include "icons/svg_render.hpp"

namespace murmurel::icons {
namespace {

namespace fs = std::filesystem;
using testing_support::put;
using testing_support::slurp;

// Reads and parses the file anew on each call. A file that cannot be opened gives slurp's empty
// text, which ends in an error like the "empty text" case below.
Result<SvgDrawing> app_icon() {
  return SvgDrawing::parse(slurp(MURMUREL_APP_ICON_SVG), MURMUREL_APP_ICON_SVG);
}

// A parse error and a render error come back through the same Result, so a test case need not say
// which of the two steps refuses its drawing.
Result<IconImage> render_text(std::string_view svg, int size) {
  Result<SvgDrawing> drawing = SvgDrawing::parse(svg, "/tmp/drawing.svg");
  if (!drawing) return fail(drawing.error());
  return drawing->render(size);
}

// One pixel with its channels widened to unsigned, so that they print as numbers and not as
// characters; the defaulted comparison is what EXPECT_EQ uses.
struct Rgba {
  unsigned r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Rgba.
// Without it a failed comparison would show the raw bytes of the struct.
void PrintTo(const Rgba& c, std::ostream* out) {
  *out << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Rows follow each other without padding, four bytes to a pixel: in a 16 px image, pixel (12, 2)
// starts at byte (2 * 16 + 12) * 4 = 176. An index past the end throws from at() instead of
// reading stray memory.
Rgba pixel(const RgbaImage& image, int x, int y) {
  const std::uint8_t* p = &image.pixels.at((std::size_t(y) * image.size + x) * 4);
  return {p[0], p[1], p[2], p[3]};
}

// The colour channels must be zero as well as the alpha, because Rgba compares all four.
constexpr Rgba kClear{0, 0, 0, 0};

// Features the hand-written reader used to refuse, each probed where the
// drawing is unambiguous (away from anti-aliased edges).
TEST(SvgRender, DrawsWhatADesignerMayUse) {
  struct Probe {
    int x, y;
    Rgba colour;
  };
  struct Case {
    const char* name;
    std::string svg;
    std::vector<Probe> probes;  // on a 16 px render
  };
  // The viewBox is as wide as the render, so one drawing unit is one pixel and probes can be read
  // off the SVG. Bodies that contain a parenthesis followed by a quote need the raw-string
  // delimiter `svg`, or the literal would end there.
  const auto svg16 = [](const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">" + body + "</svg>";
  };
  // Expected values follow from the geometry. A stroke of width 2 on the edge x = 4 covers 3 to 5,
  // so pixel (4, 8) is black. Half opacity gives alpha 127.5, rounded to 128, with red left at 255
  // because the channels are not premultiplied. The gradient is sampled at pixel centres: 0.5 / 16
  // * 255 is about 8, and 15.5 / 16 * 255 about 247. The 32 by 16 viewBox shrinks to 16 by 8 and
  // fills rows 4 to 11, which leaves rows 2 and 13 clear.
  for (
      const Case& c : std::initializer_list<Case>{
          {"path",
           svg16(R"(<path d="M0 0h8v8H0z" fill="#f00"/>)"),
           {{2, 2, {255, 0, 0, 255}}, {12, 12, kClear}, {12, 2, kClear}}},
          {"group with a transform and an inherited fill",
           svg16(
               R"svg(<g transform="translate(8 8)" fill="#0000ff"><rect width="8" height="8"/></g>)svg"),
           {{12, 12, {0, 0, 255, 255}}, {2, 2, kClear}}},
          {"named colour and stroke",
           svg16(
               R"(<rect x="4" y="4" width="8" height="8" fill="green" stroke="black" stroke-width="2"/>)"),
           {{8, 8, {0, 128, 0, 255}}, {4, 8, {0, 0, 0, 255}}, {1, 1, kClear}}},
          {"fill opacity keeps the colour and halves the alpha",
           svg16(R"(<rect width="16" height="16" fill="#ff0000" fill-opacity="0.5"/>)"),
           {{8, 8, {255, 0, 0, 128}}}},
          {"style sheet",
           svg16(
               R"(<style>.dot { fill: #00ff00 }</style><circle class="dot" cx="8" cy="8" r="6"/>)"),
           {{8, 8, {0, 255, 0, 255}}, {0, 0, kClear}}},
          {"linear gradient, left to right",
           svg16(R"(<defs><linearGradient id="g"><stop offset="0" stop-color="#000"/>)"
                 R"(<stop offset="1" stop-color="#fff"/></linearGradient></defs>)"
                 R"svg(<rect width="16" height="16" fill="url(#g)"/>)svg"),
           {{0, 8, {8, 8, 8, 255}}, {15, 8, {247, 247, 247, 255}}}},
          {"a wide viewBox is centred with its aspect kept",
           R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 16"><rect width="32" height="16" fill="#fff"/></svg>)",
           {{8, 2, kClear},
            {0, 8, {255, 255, 255, 255}},
            {15, 8, {255, 255, 255, 255}},
            {8, 13, kClear}}},
      }) {
    SCOPED_TRACE(c.name);
    const Result<IconImage> image = render_text(c.svg, 16);
    ASSERT_TRUE(image.ok()) << image.error();
    // Fatal, because the probes below index the pixels by this size.
    ASSERT_EQ(image->rgba.size, 16);
    for (const Probe& probe : c.probes) {
      SCOPED_TRACE(testing::Message() << "pixel " << probe.x << "," << probe.y);
      EXPECT_EQ(pixel(image->rgba, probe.x, probe.y), probe.colour);
    }
  }
}

// Refusals of three kinds: text that does not parse, drawings that leave nothing visible, and
// sizes below 1. A rectangle at x = 20 lies right of a viewBox that ends at 8, so it is clipped
// away and counts as nothing drawn. For parser errors the wording belongs to the library, so the
// test asks just for a non-empty message.
TEST(SvgRender, RefusesWhatDrawsNoIcon) {
  struct Case {
    const char* name;
    std::string svg;
    int size;
    std::string error;  // the whole message, or its start when it comes from the XML parser
    bool whole;
  };
  const std::string dot =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><circle cx="4" cy="4" r="3"/></svg>)";
  for (
      const Case& c : std::initializer_list<Case>{
          {"empty text", "", 32, "", false},
          {"not XML", "an icon", 32, "", false},
          {"unterminated", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><rect)", 32,
           "", false},
          {"draws nothing",
           R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><g/></svg>)", 32,
           "the drawing leaves every pixel transparent at 32 px", true},
          {"draws only outside its viewBox",
           R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><rect x="20" width="4" height="4"/></svg>)",
           16, "the drawing leaves every pixel transparent at 16 px", true},
          {"size 0", dot, 0, "cannot render an icon 0 pixels wide", true},
          {"negative size", dot, -4, "cannot render an icon -4 pixels wide", true},
      }) {
    SCOPED_TRACE(c.name);
    const Result<IconImage> image = render_text(c.svg, c.size);
    ASSERT_FALSE(image.ok());
    if (c.whole) {
      EXPECT_EQ(image.error(), c.error);
    } else {
      EXPECT_NE(image.error(), "");
    }
  }
}

// Compares a fresh render with the array linked into the program, length and bytes alike: 32 * 32
// * 4 = 4096 of them. It fails when that array was made from a different drawing.
TEST(SvgRender, AppIconAt32IsTheCompiledWindowIcon) {
  const Result<SvgDrawing> icon = app_icon();
  ASSERT_TRUE(icon.ok()) << icon.error();
  const Result<IconImage> rendered = icon->render(32);
  ASSERT_TRUE(rendered.ok()) << rendered.error();
  const std::span<const unsigned char> compiled = compiled_window_icon();
  EXPECT_EQ(rendered->rgba.pixels, std::vector<std::uint8_t>(compiled.begin(), compiled.end()));
}

// An image as gdk-pixbuf decodes it, converted to tight RGBA rows.
struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::string error;  // empty when decoding worked
};

// Copies the pixels out, so the result outlives the pixbuf. The error is freed here, but the
// pixbuf stays with the caller: decode_file holds a reference of its own, while in decode_bytes
// the loader owns it.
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
  // Rows in a pixbuf may be padded, so each row is found through the stride and not through width
  // times channels. Images without an alpha channel get 255, which makes them comparable with RGBA
  // renders.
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

// The image is complete only after a successful close, so the pixbuf is fetched after it, and
// copied before the loader that owns it is released.
Decoded decode_bytes(std::string_view bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  Decoded decoded;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                              &error) &&
      gdk_pixbuf_loader_close(loader, &error)) {
    decoded = take_pixbuf(gdk_pixbuf_loader_get_pixbuf(loader), nullptr);
  } else {
    // GdkPixbufLoader warns when it is finalized unclosed, so the failure path closes it too.
    // Passing null drops any further error and keeps the first one for the message.
    gdk_pixbuf_loader_close(loader, nullptr);
    decoded = take_pixbuf(nullptr, error);
  }
  g_object_unref(loader);
  return decoded;
}

// Little-endian number of `count` bytes, at most 4, read from the last byte back to the first: 16
// 00 00 00 in hex gives 0x16 = 22. The cast to an unsigned byte keeps bytes from 0x80 up from
// being sign-extended.
std::uint32_t le(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count; i-- > 0;) value = value << 8 | std::uint8_t(bytes.at(at + i));
  return value;
}

// Big-endian, as icns stores its lengths: 00 00 01 00 gives 256.
std::uint32_t be32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | std::uint8_t(bytes.at(at + i));
  return value;
}

// Looks at the eight-byte signature alone; whether the rest is sound shows when the payload is
// decoded.
bool is_png(std::string_view bytes) {
  return bytes.starts_with("\x89PNG\r\n\x1a\n");
}

// Renders the app icon once per size for the file checks.
class IconSetTest : public testing::Test {
 protected:
  // Runs once for the suite, so its tests share one set of files and must not change them. The
  // "icons" folder does not exist yet at this point, so making it is part of what make_icon_set
  // has to do.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/murmurel-icons-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const Result<void> made =
        make_icon_set(MURMUREL_APP_ICON_SVG, dir_ / "icons", dir_ / "window_icon.cpp");
    ASSERT_TRUE(made.ok()) << made.error();
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // Renders each size on first use and keeps it. References stay valid when other sizes are added,
  // since std::map does not move its elements. A failed render is recorded as a test failure and
  // kept as an empty image, so it is reported once per size; ASSERT_TRUE cannot be used in a
  // function that returns a value.
  static const RgbaImage& render(int size) {
    static std::map<int, RgbaImage> renders;
    auto found = renders.find(size);
    if (found == renders.end()) {
      const Result<SvgDrawing> icon = app_icon();
      Result<IconImage> image =
          icon.ok() ? icon->render(size) : Result<IconImage>(fail(icon.error()));
      if (!image.ok()) ADD_FAILURE() << image.error();
      found = renders.emplace(size, image.ok() ? std::move(image->rgba) : RgbaImage{}).first;
    }
    return found->second;
  }

  inline static fs::path dir_;
};

// Each file is compared twice: whole against a fresh render, and at chosen points against fixed
// colours. The second check catches a wrong drawing that the file and the render would share.
TEST_F(IconSetTest, PngFilesDecodeToTheAppIconAtTheirSizes) {
  struct Probe {
    double x, y;  // in drawing units
    Rgba colour;
  };
  const Probe probes[] = {
      {0.5, 0.5, kClear},
      {63.5, 63.5, kClear},
      {3, 32, {0x4a, 0x15, 0x4b, 255}},   // tile
      {32, 32, {0xff, 0xff, 0xff, 255}},  // where the bars cross
      {42, 22, {0x36, 0xc5, 0xf0, 255}},  // blue dot
      {22, 42, {0x2e, 0xb6, 0x7d, 255}},  // green dot
      {42, 42, {0xec, 0xb2, 0x2e, 255}},  // yellow dot
      {22, 22, {0xe0, 0x1e, 0x5a, 255}},  // red dot, drawn last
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
      // Scales from the 64-unit drawing to pixels and rounds down: 63.5 becomes 31 at 32 px and
      // 254 at 256 px, so the corner probes stay inside the image.
      const int x = int(probe.x * size / 64), y = int(probe.y * size / 64);
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      EXPECT_EQ(pixel(RgbaImage{size, png.rgba}, x, y), probe.colour);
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
    // A 6-byte header comes first, then one 16-byte directory entry per image, so the sixth entry
    // starts at 6 + 16 * 5 = 86.
    const std::size_t entry = 6 + 16 * i;
    // Width and height have one byte each, which cannot hold 256; the format writes 0 for it.
    EXPECT_EQ(le(ico, entry, 1), size == 256 ? 0u : unsigned(size));
    EXPECT_EQ(le(ico, entry + 1, 1), size == 256 ? 0u : unsigned(size));
    EXPECT_EQ(le(ico, entry + 4, 2), 1u);   // planes
    EXPECT_EQ(le(ico, entry + 6, 2), 32u);  // bits per pixel
    const std::uint32_t length = le(ico, entry + 8, 4);
    const std::uint32_t offset = le(ico, entry + 12, 4);
    // Checked before the payload is cut out. The length is widened first, so that the sum of two
    // 32-bit values cannot wrap round and pass.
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
    // The mask has one bit per pixel, and its rows are padded to 4 bytes: 24 px needs 55 / 32 * 4
    // = 4 bytes a row, 48 px needs 79 / 32 * 4 = 8.
    const std::size_t mask_row = (size + 31) / 32 * 4;
    // Header, colour rows and mask together: at 16 px that is 40 + 1024 + 4 * 16 = 1128 bytes.
    ASSERT_EQ(length, 40 + size * size * 4 + mask_row * size);
    EXPECT_EQ(le(payload, 0, 4), 40u);
    EXPECT_EQ(le(payload, 4, 4), unsigned(size));
    EXPECT_EQ(le(payload, 8, 4), 2u * size);  // colour and mask rows
    EXPECT_EQ(le(payload, 14, 2), 32u);
    EXPECT_EQ(le(payload, 16, 4), 0u);  // uncompressed

    // Builds the small file from the original's first 4 bytes, a count of 1 and the entry up to
    // its length field. The offset then has to be 6 + 16 = 22, hex 16. The explicit lengths 2 and
    // 4 keep the zero bytes, at which a plain literal would be cut short.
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
    // Mismatches are counted and checked once, so a wrong mask gives one failure and not one per
    // pixel, of which a 64 px entry has 4096.
    int mismatches = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // Image row y is stored at size - 1 - y, and the leftmost pixel of a byte is its top bit:
        // x = 10 is in byte 1, under 0x80 >> 2 = 0x20. An alpha of 127 wants the bit set, 128
        // wants it clear.
        const std::uint8_t bits = mask[(size - 1 - y) * mask_row + x / 8];
        const bool transparent = bits & (0x80 >> (x % 8));
        mismatches += transparent != (render(size).pixels[(y * size + x) * 4 + 3] < 128);
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
  // The payloads fill the rest of the file without gaps or overlaps.
  std::sort(stored.begin(), stored.end());
  // The first payload must start right after the directory, at 6 + 16 * 6 = 102. The list was
  // sorted by offset because the directory need not be in storage order.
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
  // The file starts with a 4-byte tag and a big-endian length that counts the whole file, these 8
  // bytes included. Elements of the same shape follow.
  const std::string icns = slurp(dir_ / "icons" / "icon.icns");
  ASSERT_GE(icns.size(), 8u);
  EXPECT_EQ(icns.substr(0, 4), "icns");
  EXPECT_EQ(be32(icns, 4), icns.size());
  // The walk below takes these in turn, so the table fixes the order in the file as well as the
  // set. A pixel size may come twice under different types, such as 32 for icp5 and ic11.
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
    // An element's length includes its own 8-byte header; a smaller value would make length - 8
    // wrap to a huge number below.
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
  // Nothing may follow the last expected element.
  EXPECT_EQ(at, icns.size());

  // Of two matching elements gdk-pixbuf keeps the later: ic09, 512 px.
  const Decoded whole = decode_file(dir_ / "icons" / "icon.icns");
  ASSERT_EQ(whole.error, "");
  ASSERT_EQ(whole.width, 512);
  EXPECT_EQ(whole.rgba, render(512).pixels);
}

class IconSetFailure : public testing::Test {
 protected:
  // Each test gets a folder of its own. The files that hold "previous" stand for an earlier
  // successful run, so a test can tell whether a failed run replaced them.
  void SetUp() override {
    char pattern[] = "/tmp/murmurel-icons-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "icons");
    put(dir_ / "icons" / "icon.ico", "previous");
    put(dir_ / "window_icon.cpp", "previous");
    put(dir_ / "blank.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><g/></svg>)");
    put(dir_ / "broken.svg", "<svg viewBox=\"0 0 64 64\"><rect");
    put(dir_ / "a_file", "");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Everything under the folder whose name marks an unfinished write.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    // Searches subfolders too, so a leftover is found beside the window icon as well as among the
    // icons. The marker may stand anywhere in the name, not just at its end.
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      if (entry.path().filename().string().find(".tmp") != std::string::npos) {
        found.push_back(entry.path().string());
      }
    }
    return found;
  }

  fs::path dir_;
};

// The cases run in one folder, one after another, so their order matters: the last one replaces
// the icons, and a case that expects "previous" in icon.ico would fail after it. Add new cases
// that leave the icons alone before it.
TEST_F(IconSetFailure, ReportsTheCauseAndLeavesNoPartialFile) {
  struct Case {
    const char* name;
    fs::path svg, output_dir, window_icon;
    std::string error;     // the whole message, or with a trailing "…" its start
    bool icons_untouched;  // false: failed after the icons were replaced
  };
  for (const Case& c : {
           Case{"missing svg", dir_ / "none.svg", dir_ / "icons", dir_ / "window_icon.cpp",
                (dir_ / "none.svg").string() + ": No such file or directory", true},
           Case{"malformed svg", dir_ / "broken.svg", dir_ / "icons", dir_ / "window_icon.cpp",
                (dir_ / "broken.svg").string() + ": …", true},
           Case{"svg that draws nothing", dir_ / "blank.svg", dir_ / "icons",
                dir_ / "window_icon.cpp",
                (dir_ / "blank.svg").string() +
                    ": the drawing leaves every pixel transparent at 32 px",
                true},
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
    if (c.error.ends_with("…")) {
      // The ellipsis takes several bytes in UTF-8, so its length is measured and not assumed to be
      // 1.
      const std::string start = c.error.substr(0, c.error.size() - std::string("…").size());
      EXPECT_TRUE(made.error().starts_with(start)) << made.error();
      // The message has to go on after the path, so that it also names a cause.
      EXPECT_GT(made.error().size(), start.size());
    } else {
      EXPECT_EQ(made.error(), c.error);
    }
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    // Holds for the last case too, as its target is another path, in a folder that does not exist.
    EXPECT_EQ(slurp(dir_ / "window_icon.cpp"), "previous");
    if (c.icons_untouched) {
      EXPECT_EQ(slurp(dir_ / "icons" / "icon.ico"), "previous");
      EXPECT_FALSE(fs::exists(dir_ / "icons" / "32x32.png"));
    } else {
      // The icons are written before the window icon is tried, so a failure there leaves the new
      // PNG in place.
      EXPECT_TRUE(is_png(slurp(dir_ / "icons" / "32x32.png")));
    }
  }
}

// Wrong usage exits with 2, a failed run with 1. The whole of stderr is compared, so an extra line
// or library warning fails the test.
TEST_F(IconSetFailure, ToolExitsNonZeroWithOneLineOnStderr) {
  struct Case {
    const char* name;
    std::string arguments;
    int status;
    std::string stderr_text;
  };
  const std::string svg = (dir_ / "blank.svg").string();
  const std::string out = (dir_ / "icons").string();
  for (const Case& c : {
           Case{"no arguments", "", 2,
                "usage: make_icons <app icon .svg> <output dir> <window icon .cpp>\n"},
           Case{"too few arguments", svg + " " + out, 2,
                "usage: make_icons <app icon .svg> <output dir> <window icon .cpp>\n"},
           Case{"svg that draws nothing", svg + " " + out + " " + (dir_ / "w.cpp").string(), 1,
                "make_icons: " + svg + ": the drawing leaves every pixel transparent at 32 px\n"},
       }) {
    SCOPED_TRACE(c.name);
    const fs::path captured = dir_ / "stderr.txt";
    // The shell splits this line at spaces, so the paths in `arguments` must not contain any;
    // names under the temporary folder meet that. Each case truncates the capture file again.
    const std::string command =
        std::string(MURMUREL_MAKE_ICONS) + " " + c.arguments + " >/dev/null 2>" + captured.string();
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so WEXITSTATUS means something only
    // after a normal exit. If the shell cannot find the tool it exits with 127, which matches no
    // case.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_EQ(slurp(captured), c.stderr_text);
  }
}

}  // namespace
}  // namespace murmurel::icons
