/*
 * Checks the table of Brotli-compressed UI files from two sides. One group of tests builds the
 * table from the assets compiled into the host and compares what it serves with the UI build
 * folder on disk, so host and folder must come from the same build. The other feeds small
 * hand-made entries and byte strings to the table and to the decoder and pins down what they
 * refuse, with the exact error text where the table reports one. Tests share no table: each one
 * that needs it builds its own.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/assets.hpp"
#include "file_text.hpp"

namespace murmurel {
namespace {

namespace fs = std::filesystem;
using testing_support::slurp;

// The folder is fixed when the tests are compiled but read when they run, so it must still be
// there then.
const fs::path kDist = MURMUREL_UI_DIST;

std::vector<unsigned char> compress(const std::string& text) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 64);
  // Goes in as the room in the buffer and comes back as the number of bytes written, which is why
  // the buffer is cut to it afterwards.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

AssetTable compiled_table() {
  Result<AssetTable> table = AssetTable::build(compiled_assets());
  EXPECT_TRUE(table.ok()) << (table.ok() ? "" : table.error());
  return std::move(table).value();
}

TEST(CompiledAssets, HoldTheDocumentTheIconOneStyleSheetAndThreeModules) {
  const AssetTable table = compiled_table();
  std::set<std::string> paths;
  int styles = 0;
  int scripts = 0;
  for (const AssetEntry& entry : table.entries()) {
    paths.insert(std::string(entry.path));
    if (entry.path.starts_with("/assets/") && entry.path.ends_with(".css")) ++styles;
    if (entry.path.starts_with("/assets/") && entry.path.ends_with(".js")) ++scripts;
  }
  // One document, one icon, one style sheet and three modules make six, so a further file of any
  // other kind fails here even though the counts below still hold.
  EXPECT_EQ(table.entries().size(), 6u);
  EXPECT_TRUE(paths.count("/index.html"));
  EXPECT_TRUE(paths.count("/murmurel.svg"));
  EXPECT_EQ(styles, 1);
  EXPECT_EQ(scripts, 3);
}

TEST(CompiledAssets, ServeExactlyTheBuildOutputWithItsMediaType) {
  const AssetTable table = compiled_table();
  for (const AssetEntry& entry : table.entries()) {
    SCOPED_TRACE(std::string(entry.path));
    const Result<ServedAsset> served = table.serve(entry.path);
    ASSERT_TRUE(served.ok()) << served.error();
    // The leading slash has to go: joined to an absolute path, kDist would be dropped and
    // "/index.html" looked for at the root of the file system.
    const std::string built = slurp(kDist / std::string(entry.path.substr(1)));
    EXPECT_EQ(served->bytes.size(), built.size());
    // Compared inside EXPECT_TRUE so that a mismatch prints the hint and not two whole files.
    EXPECT_TRUE(served->bytes == built) << "served bytes differ from ui/dist (rebuild the host?)";
    EXPECT_EQ(served->media_type, media_type_for(entry.path));
    EXPECT_LT(entry.data.size(), served->bytes.size()) << "stored compressed";
  }
  // The loop above went from table to disk; this count goes the other way and catches a built file
  // that the table lacks. Folders add nothing to it.
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kDist))
    files += entry.is_regular_file();
  EXPECT_EQ(files, table.entries().size()) << "every file of the build is in the table";
}

TEST(CompiledAssets, EveryReferenceOfTheDocumentAndModulesResolves) {
  const AssetTable table = compiled_table();
  const std::regex reference(R"re((?:src|href)="(/[^"]+)"|from\s*"\./([^"]+)")re");
  for (const AssetEntry& entry : table.entries()) {
    if (!entry.path.ends_with(".html") && !entry.path.ends_with(".js")) continue;
    // Kept in a variable because the regex iterators point into this text for the whole loop.
    const std::string text = table.serve(entry.path)->bytes;
    // For "/assets/a.js" the last slash is at 7, so the first 8 characters, "/assets/", remain,
    // and an import of "./b.js" is looked up as "/assets/b.js".
    const std::string folder(entry.path.substr(0, entry.path.rfind('/') + 1));
    for (auto it = std::sregex_iterator(text.begin(), text.end(), reference);
         it != std::sregex_iterator(); ++it) {
      const std::string target = (*it)[1].matched ? (*it)[1].str() : folder + (*it)[2].str();
      EXPECT_NE(table.find(target), nullptr) << entry.path << " refers to " << target;
    }
  }
}

TEST(CompiledAssets, TheDocumentSetsNoContentSecurityPolicy) {
  const std::string html = compiled_table().serve("/index.html")->bytes;
  EXPECT_EQ(html.find("Content-Security-Policy"), std::string::npos);
  // An empty text would pass the check above; finding the module script shows that the real
  // document was searched.
  EXPECT_NE(html.find("type=\"module\""), std::string::npos);
}

TEST(MediaType, FollowsTheExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  // The last extension decides, in lower case and with a dot: "/assets/script.js.map" counts as
  // .map, and "/.js", a bare extension with no name before it, gets the fallback type like the
  // unknown ones.
  for (const Case& c : std::initializer_list<Case>{
           {"/index.html", "text/html"},
           {"/assets/index-DNGKGLOV.js", "text/javascript"},
           {"/assets/style-uhac_0Lh.css", "text/css"},
           {"/murmurel.svg", "image/svg+xml"},
           {"/assets/data.json", "application/octet-stream"},
           {"/assets/script.js.map", "application/octet-stream"},
           {"/html", "application/octet-stream"},
           {"/.js", "application/octet-stream"},
           {"/index.HTML", "application/octet-stream"},
       }) {
    EXPECT_EQ(media_type_for(c.path), c.type) << c.path;
  }
}

TEST(AssetTableTest, UnknownPathsAreNotFound) {
  const AssetTable table = compiled_table();
  // Lookup is by exact path: "/" does not stand for the document, and neither case, a trailing
  // slash nor ".." is evened out.
  for (const char* path : {"/", "index.html", "/index.htm", "/INDEX.HTML", "/assets/",
                           "/../index.html", "/index.html/", ""}) {
    const Result<ServedAsset> served = table.serve(path);
    ASSERT_FALSE(served.ok()) << path;
    EXPECT_EQ(served.error(), std::string("asset not found: ") + path);
  }
}

TEST(AssetTableTest, BuildRefusesABrokenTable) {
  const std::vector<unsigned char> page = compress("<!doctype html>");
  // 15 is the unpacked length of "<!doctype html>", which an entry carries beside its packed
  // bytes.
  const AssetEntry index{"/index.html", page, 15};
  struct Case {
    const char* name;
    std::vector<AssetEntry> entries;
    std::string error;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"relative path",
            {index, {"style.css", page, 15}},
            "asset path does not begin with /: style.css"},
           {"duplicate", {index, index}, "asset listed twice: /index.html"},
           {"no document", {{"/a.js", page, 15}}, "the assets hold no /index.html"},
       }) {
    const Result<AssetTable> table = AssetTable::build(c.entries);
    ASSERT_FALSE(table.ok()) << c.name;
    EXPECT_EQ(table.error(), c.error) << c.name;
  }
  // The same entry builds on its own, so the refusals above come from what was put beside it or
  // left out.
  EXPECT_TRUE(AssetTable::build(std::vector<AssetEntry>{index}).ok());
}

TEST(BrotliDecode, RoundTripsAndRejectsDamage) {
  const std::string text = "Murmurel \xe2\x80\xa6 " + std::string(5000, 'z');
  std::vector<unsigned char> packed = compress(text);
  Result<std::string> decoded = brotli_decode(packed, text.size());
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(*decoded, text);

  // The text is 5013 bytes long. The announced size must be met exactly, so 5012 and 5014 are both
  // refused although the packed bytes are intact.
  EXPECT_FALSE(brotli_decode(packed, text.size() - 1).ok()) << "longer than announced";
  EXPECT_FALSE(brotli_decode(packed, text.size() + 1).ok()) << "shorter than announced";
  std::vector<unsigned char> truncated(packed.begin(), packed.end() - 2);
  EXPECT_FALSE(brotli_decode(truncated, text.size()).ok());
  const std::vector<unsigned char> garbage = {0xff, 0xff, 0xff, 0xff};
  EXPECT_FALSE(brotli_decode(garbage, 4).ok());
}

TEST(AssetTableTest, ACorruptEntryIsAnErrorNotACrash) {
  const std::vector<unsigned char> page = compress("<!doctype html>");
  const std::vector<unsigned char> broken = {1, 2, 3};
  Result<AssetTable> table = AssetTable::build(
      std::vector<AssetEntry>{{"/index.html", page, 15}, {"/broken.js", broken, 10}});
  // Building succeeds with bytes that do not unpack; the damage shows when that entry is served,
  // as an error that names its path.
  ASSERT_TRUE(table.ok());
  const Result<ServedAsset> served = table->serve("/broken.js");
  ASSERT_FALSE(served.ok());
  EXPECT_EQ(served.error(), "corrupt compressed asset: /broken.js");
}

}  // namespace
}  // namespace murmurel
