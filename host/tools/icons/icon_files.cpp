#include "icon_files.hpp"

#include <cstdint>
#include <limits>

namespace murmurel::icons {
namespace {

void put_le16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>((value >> 8) & 0xff));
}

void put_le32(std::string& out, std::uint32_t value) {
  put_le16(out, value & 0xffff);
  put_le16(out, value >> 16);
}

void put_be32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// A BITMAPINFOHEADER whose height counts the colour rows and the mask rows,
// then BGRA rows bottom up, then the AND mask (1 = transparent), also bottom
// up, one bit per pixel with rows padded to 32 bits. Readers with alpha
// support ignore the mask; the others draw only the pixels it leaves opaque.
std::string dib_entry(const RgbaImage& image) {
  const std::uint32_t size = static_cast<std::uint32_t>(image.size);
  const std::uint32_t mask_row = (size + 31) / 32 * 4;
  std::string out;
  put_le32(out, 40);                                 // header size
  put_le32(out, size);                               // width
  put_le32(out, size * 2);                           // height: colour rows and mask rows
  put_le16(out, 1);                                  // planes
  put_le16(out, 32);                                 // bits per pixel
  put_le32(out, 0);                                  // BI_RGB, uncompressed
  put_le32(out, size * size * 4 + mask_row * size);  // image bytes
  for (int i = 0; i < 4; ++i) put_le32(out, 0);      // resolution, palette sizes
  for (std::uint32_t row = size; row-- > 0;) {
    for (std::uint32_t column = 0; column < size; ++column) {
      const std::uint8_t* pixel = &image.pixels[(row * size + column) * 4];
      out.push_back(static_cast<char>(pixel[2]));
      out.push_back(static_cast<char>(pixel[1]));
      out.push_back(static_cast<char>(pixel[0]));
      out.push_back(static_cast<char>(pixel[3]));
    }
  }
  for (std::uint32_t row = size; row-- > 0;) {
    std::string bits(mask_row, '\0');
    for (std::uint32_t column = 0; column < size; ++column) {
      if (image.pixels[(row * size + column) * 4 + 3] < 128) {
        bits[column / 8] = static_cast<char>(bits[column / 8] | (0x80 >> (column % 8)));
      }
    }
    out += bits;
  }
  return out;
}

}  // namespace

// Layout: classic 32-bit DIB entries below 256 px and a PNG entry at 256 px.
// Every reader handles DIBs, while PNG entries are read by Windows only from
// Vista on and by some readers not at all (gdk-pixbuf's ico loader skips
// them); a 256 px DIB, though, would take 270 KB where the PNG takes a few,
// and only the newer shells show that size anyway.
//
// The directory lists the entries in the order given, but the PNG payloads
// are stored first: gdk-pixbuf's loader treats everything before the chosen
// entry as header, so a PNG it skips that lies after the DIB it picks would
// be read as that DIB's pixels.
Result<std::string> encode_ico(std::span<const IconImage> images) {
  if (images.empty() || images.size() > 0xffff) return fail("an .ico needs 1 to 65535 images");
  std::vector<std::string> payloads;
  for (const IconImage& image : images) {
    const int size = image.rgba.size;
    if (size < 1 || size > 256) {
      return fail("an .ico entry cannot be " + std::to_string(size) + " pixels wide");
    }
    payloads.push_back(size == 256 ? image.png : dib_entry(image.rgba));
  }
  auto is_png = [&](std::size_t i) { return images[i].rgba.size == 256; };
  std::vector<std::size_t> stored_order;
  for (bool png : {true, false}) {
    for (std::size_t i = 0; i < images.size(); ++i) {
      if (is_png(i) == png) stored_order.push_back(i);
    }
  }
  std::vector<std::size_t> offsets(images.size());
  std::size_t offset = 6 + 16 * images.size();
  for (std::size_t i : stored_order) {
    offsets[i] = offset;
    offset += payloads[i].size();
  }
  if (offset > std::numeric_limits<std::uint32_t>::max())
    return fail("the .ico would exceed 4 GiB");

  std::string out;
  put_le16(out, 0);  // reserved
  put_le16(out, 1);  // type: icon
  put_le16(out, static_cast<std::uint32_t>(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    const std::uint32_t size = static_cast<std::uint32_t>(images[i].rgba.size);
    out.push_back(static_cast<char>(size == 256 ? 0 : size));  // width, 0 meaning 256
    out.push_back(static_cast<char>(size == 256 ? 0 : size));  // height
    out.push_back(0);                                          // palette size: none
    out.push_back(0);                                          // reserved
    put_le16(out, 1);                                          // planes
    put_le16(out, 32);                                         // bits per pixel
    put_le32(out, static_cast<std::uint32_t>(payloads[i].size()));
    put_le32(out, static_cast<std::uint32_t>(offsets[i]));
  }
  for (std::size_t i : stored_order) out += payloads[i];
  return out;
}

Result<std::string> encode_icns(std::span<const IcnsElement> elements) {
  std::size_t total = 8;
  for (const IcnsElement& element : elements) {
    if (element.type.size() != 4) {
      return fail("icns type " + element.type + " is not a four-character code");
    }
    total += 8 + element.data.size();
  }
  if (total > std::numeric_limits<std::uint32_t>::max())
    return fail("the .icns would exceed 4 GiB");
  std::string out = "icns";
  put_be32(out, static_cast<std::uint32_t>(total));
  for (const IcnsElement& element : elements) {
    out += element.type;
    put_be32(out, static_cast<std::uint32_t>(8 + element.data.size()));
    out += element.data;
  }
  return out;
}

std::string window_icon_source(const RgbaImage& image) {
  std::string out =
      "// Generated by host/tools/icons/make_icons from the app icon. Do not edit.\n"
      "#include \"core/host_config.hpp\"\n\nnamespace murmurel {\nnamespace {\n\n"
      "const unsigned char kWindowIcon[" +
      std::to_string(image.pixels.size()) + "] = {";
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    if (i % 16 == 0) out += "\n   ";
    out += ' ' + std::to_string(image.pixels[i]) + ',';
  }
  out +=
      "\n};\n\n}  // namespace\n\n"
      "std::span<const unsigned char> compiled_window_icon() { return kWindowIcon; }\n\n"
      "}  // namespace murmurel\n";
  return out;
}

}  // namespace murmurel::icons
