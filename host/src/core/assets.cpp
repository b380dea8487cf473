/*
 * Answers a request path with an asset's decompressed bytes and its media type.
 * AssetTable::build() checks the entries and copies them in; serve() then finds the path, runs
 * brotli_decode() on its stream and picks the type with media_type_for(). Nothing is cached, so
 * each request decompresses anew and the table does not change. An entry only views its path and
 * data, so that memory must outlive the table.
 */
#include "assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace murmurel {

std::string_view media_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
  }};
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const auto& [extension, type] : kTypes) {
    // The name must be longer than the extension: "/a/app.js" gives text/javascript, while
    // "/a/.js" falls through to the generic type. The comparison is case-sensitive.
    if (name.size() > extension.size() && name.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

Result<std::string> brotli_decode(std::span<const unsigned char> data, std::size_t served_size) {
  // One spare byte so that a stream longer than announced is caught, not cut.
  std::string out(served_size + 1, '\0');
  // Capacity going in, bytes written coming out. For an announced size of 10 the room is 11: a
  // stream of 11 bytes decodes but fails the size comparison, one of 12 fails for lack of room.
  std::size_t decoded = out.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      data.size(), data.data(), &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != served_size) {
    return fail("corrupt compressed asset");
  }
  out.resize(served_size);
  return out;
}

Result<AssetTable> AssetTable::build(std::span<const AssetEntry> entries) {
  AssetTable table;
  for (const AssetEntry& entry : entries) {
    if (!entry.path.starts_with('/')) {
      return fail("asset path does not begin with /: " + std::string(entry.path));
    }
    if (table.find(entry.path) != nullptr) {
      return fail("asset listed twice: " + std::string(entry.path));
    }
    table.entries_.push_back(entry);
  }
  if (table.find("/index.html") == nullptr) return fail("the assets hold no /index.html");
  return table;
}

const AssetEntry* AssetTable::find(std::string_view path) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const AssetEntry& entry) { return entry.path == path; });
  return it == entries_.end() ? nullptr : &*it;
}

Result<ServedAsset> AssetTable::serve(std::string_view path) const {
  const AssetEntry* entry = find(path);
  if (entry == nullptr) return fail("asset not found: " + std::string(path));
  Result<std::string> bytes = brotli_decode(entry->data, entry->served_size);
  if (!bytes) return fail(bytes.error() + ": " + std::string(path));
  return ServedAsset{std::move(bytes).value(), media_type_for(path)};
}

}  // namespace murmurel
