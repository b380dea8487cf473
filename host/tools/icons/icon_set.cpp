/*
 * Renders one SVG at the sizes the icon files need and packs the results into PNGs, an .ico, an
 * .icns and a C++ source. make_icon_set reads and parses the SVG, asks Renders for each size, and
 * collects the outputs as pairs of path and bytes before it touches the disk. Renders borrows the
 * parsed drawing, so the drawing has to outlive it. A failing step ends the run with its message.
 */
#include "icon_set.hpp"

#include <array>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/file_io.hpp"
#include "icon_files.hpp"
#include "svg_render.hpp"

namespace murmurel::icons {
namespace {

constexpr int kWindowIconSize = 32;

// 256 is the largest size encode_ico accepts; a bigger one here would make the whole run fail.
constexpr std::array<int, 6> kIcoSizes{16, 24, 32, 48, 64, 256};

struct IcnsSlot {
  // Must be exactly four characters, or encode_icns refuses it.
  const char* type;
  int size;
};

// Newer PNG-carrying types only; @2x types hold the double-density image of
// the size named in the comment.
constexpr std::array<IcnsSlot, 10> kIcnsSlots{{
    {"icp4", 16},
    {"icp5", 32},
    {"ic11", 32},  // 16@2x
    {"ic12", 64},  // 32@2x
    {"ic07", 128},
    {"ic13", 256},  // 128@2x
    {"ic08", 256},
    {"ic14", 512},  // 256@2x
    {"ic09", 512},
    {"ic10", 1024},  // 512@2x
}};

// The last two names share one cached render, so their bytes are equal.
constexpr std::array<std::pair<const char*, int>, 4> kPngFiles{{
    {"32x32.png", 32},
    {"128x128.png", 128},
    {"128x128@2x.png", 256},
    {"256x256.png", 256},
}};

// Each size is rendered once, however many files use it. Errors name the
// SVG, as the reading errors do.
class Renders {
 public:
  Renders(const SvgDrawing& drawing, std::string svg_name)
      : drawing_(drawing), svg_name_(std::move(svg_name)) {}

  // Hands out a copy, so callers may move the PNG or the whole image away without emptying the
  // cached one.
  Result<IconImage> image(int size) {
    auto found = images_.find(size);
    if (found != images_.end()) return found->second;
    Result<IconImage> rendered = drawing_.render(size);
    if (!rendered) return fail(svg_name_ + ": " + rendered.error());
    images_.emplace(size, *rendered);
    return rendered;
  }

 private:
  const SvgDrawing& drawing_;
  std::string svg_name_;
  std::map<int, IconImage> images_;
};

}  // namespace

Result<void> make_icon_set(const std::filesystem::path& svg,
                           const std::filesystem::path& output_dir,
                           const std::filesystem::path& window_icon_source_path) {
  Result<std::string> text = read_whole_file(svg);
  if (!text) return fail(text.error());
  Result<SvgDrawing> drawing = SvgDrawing::parse(*text, svg);
  if (!drawing) return fail(svg.string() + ": " + drawing.error());
  Renders renders(*drawing, svg.string());

  const Result<IconImage> window_icon = renders.image(kWindowIconSize);
  if (!window_icon) return fail(window_icon.error());

  std::vector<std::pair<std::filesystem::path, std::string>> files;
  for (const auto& [name, size] : kPngFiles) {
    Result<IconImage> image = renders.image(size);
    if (!image) return fail(image.error());
    files.emplace_back(output_dir / name, std::move(image->png));
  }

  std::vector<IconImage> ico_images;
  for (int size : kIcoSizes) {
    Result<IconImage> image = renders.image(size);
    if (!image) return fail(image.error());
    ico_images.push_back(std::move(*image));
  }
  Result<std::string> ico = encode_ico(ico_images);
  if (!ico) return fail(ico.error());
  files.emplace_back(output_dir / "icon.ico", std::move(*ico));

  std::vector<IcnsElement> icns_elements;
  for (const IcnsSlot& slot : kIcnsSlots) {
    Result<IconImage> image = renders.image(slot.size);
    if (!image) return fail(image.error());
    icns_elements.push_back({slot.type, std::move(image->png)});
  }
  Result<std::string> icns = encode_icns(icns_elements);
  if (!icns) return fail(icns.error());
  files.emplace_back(output_dir / "icon.icns", std::move(*icns));

  // Takes the raw pixels rather than the PNG: 32 * 32 * 4 = 4096 bytes.
  files.emplace_back(window_icon_source_path, window_icon_source(window_icon->rgba));

  std::error_code error;
  // A folder that already exists is not an error here.
  std::filesystem::create_directories(output_dir, error);
  if (error) return fail(output_dir.string() + ": " + error.message());
  // Files are replaced one at a time in the order collected; a failure stops the loop, and the
  // files before it stay replaced.
  for (const auto& [path, bytes] : files) {
    if (Result<void> written = replace_file(path, bytes); !written) return written;
  }
  return {};
}

}  // namespace murmurel::icons
