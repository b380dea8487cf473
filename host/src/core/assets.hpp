// The interface's build output, compiled into the executable Brotli-compressed
// and decompressed when the web view asks for a path.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace murmurel {

struct AssetEntry {
  std::string_view path;                // request path, begins with "/", compared exactly
  std::span<const unsigned char> data;  // Brotli stream
  std::size_t served_size;              // length once decompressed
};

struct ServedAsset {
  std::string bytes;
  std::string_view media_type;
};

// The media type that follows from a path's extension.
std::string_view media_type_for(std::string_view path);

Result<std::string> brotli_decode(std::span<const unsigned char> data, std::size_t served_size);

class AssetTable {
 public:
  // Checks the compiled-in entries: each path starts with "/" and is unique.
  static Result<AssetTable> build(std::span<const AssetEntry> entries);

  std::span<const AssetEntry> entries() const { return entries_; }
  const AssetEntry* find(std::string_view path) const;
  // The decompressed bytes and media type, or a not-found error.
  Result<ServedAsset> serve(std::string_view path) const;

 private:
  std::vector<AssetEntry> entries_;
};

// The table generated from the interface build (see host/tools/pack_assets.cpp).
std::span<const AssetEntry> compiled_assets();

}  // namespace murmurel
