/*
 * Checks what the host settles at start: running work on a thread with a large stack, the
 * configuration, assets and grants that build_startup_parts returns for a release or a development
 * start, which addresses count as the host's own pages, and the pixels of the compiled icon. The
 * tests share no state. The own-page tests flip only use_dev_server to move a HostConfig from one
 * origin to the other.
 */
#include <pthread.h>

#include <gtest/gtest.h>

#include <string>

#include "core/host_config.hpp"
#include "startup/startup.hpp"

namespace murmurel {
namespace {

TEST(LargeStackThread, RunsTheWorkOnAnotherThreadWithEightMebibytes) {
  std::size_t stack = 0;
  pthread_t worker{};
  const pthread_t caller = pthread_self();
  // The closure writes to locals of this test by reference and they are read straight after the
  // call, so run_on_large_stack has to finish the work before it returns.
  const Result<void> ran = run_on_large_stack([&] {
    worker = pthread_self();
    pthread_attr_t attributes;
    // A failed ASSERT here leaves only the closure; stack then stays 0 and the size check below
    // fails as well.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  });
  ASSERT_TRUE(ran.ok()) << ran.error();
  EXPECT_FALSE(pthread_equal(worker, caller));
  EXPECT_GE(stack, 8u * 1024u * 1024u);
}

TEST(StartupParts, BuildTheCompiledInConfiguration) {
  const Result<StartupParts> parts = build_startup_parts(false);
  ASSERT_TRUE(parts.ok()) << parts.error();
  const HostConfig& config = parts->config;
  EXPECT_EQ(config.product_name, "Murmurel");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.main_window.label, "main");
  EXPECT_EQ(config.main_window.title, "Murmurel");
  EXPECT_EQ(config.main_window.initial_size.width, 1180);
  EXPECT_EQ(config.main_window.initial_size.height, 760);
  EXPECT_EQ(config.main_window.minimum_size.width, 860);
  EXPECT_EQ(config.main_window.minimum_size.height, 520);
  EXPECT_FALSE(config.main_window.centred);
  EXPECT_EQ(config.start_url(), "murmurel://localhost/index.html");
  // Adding or removing a compiled-in asset means changing this count.
  EXPECT_EQ(parts->assets.entries().size(), 6u);
  EXPECT_TRUE(parts->grant.allows("plugin:dialog|save"));
}

TEST(StartupParts, TheDevelopmentBuildLoadsTheDevServer) {
  const Result<StartupParts> parts = build_startup_parts(true);
  ASSERT_TRUE(parts.ok()) << parts.error();
  EXPECT_EQ(parts->config.start_url(), "http://127.0.0.1:5180/");
  // The asset scheme keeps its own origin either way.
  EXPECT_EQ(parts->config.asset_origin(), "murmurel://localhost/");
}

TEST(OwnPages, AreThoseOfTheHostsOriginOnly) {
  HostConfig release;
  HostConfig dev;
  dev.use_dev_server = true;
  struct Case {
    const char* uri;
    bool release_own;
    bool dev_own;
  };
  // The near misses matter most: localhost.example.com and localhost:8080 begin with the text of
  // the release origin, and port 51800 begins with 5180, so a prefix comparison that stopped
  // before the slash would accept them.
  for (const Case& c : std::initializer_list<Case>{
           {"murmurel://localhost/index.html", true, false},
           {"murmurel://localhost/", true, false},
           {"murmurel://localhost", false, false},
           {"murmurel://localhost.example.com/index.html", false, false},
           {"murmurel://localhost:8080/index.html", false, false},
           {"murmurel://other/index.html", false, false},
           {"http://127.0.0.1:5180/", false, true},
           {"http://127.0.0.1:5180/index.html", false, true},
           {"http://127.0.0.1:51800/", false, false},
           {"http://localhost:5180/", false, false},
           {"https://example.com/", false, false},
           {"about:blank", false, false},
           {"", false, false},
       }) {
    EXPECT_EQ(release.is_own_page(c.uri), c.release_own) << c.uri;
    EXPECT_EQ(dev.is_own_page(c.uri), c.dev_own) << c.uri;
  }
}

TEST(OwnPages, PatternForStartUpScriptsHasNoPort) {
  HostConfig release;
  HostConfig dev;
  dev.use_dev_server = true;
  EXPECT_EQ(release.own_page_pattern(), "murmurel://localhost/*");
  // The pattern leaves out the 5180 that start_url() carries, so it says nothing of the port;
  // is_own_page does tell 5180 from 51800.
  EXPECT_EQ(dev.own_page_pattern(), "http://127.0.0.1/*");
}

TEST(WindowIcon, IsTheAppIconAt32PixelsRgba) {
  const std::span<const unsigned char> icon = compiled_window_icon();
  // 32 x 32 pixels of 4 bytes make 4096. This is an ASSERT because the lookups below would run
  // past the end of a shorter icon.
  ASSERT_EQ(icon.size(), 4096u);
  struct Pixel {
    int x, y;
    unsigned r, g, b, a;
  };
  // Rows run from the top, 4 bytes to a pixel: the alpha of (21, 11) is at (11 * 32 + 21) * 4 + 3
  // = 1495.
  auto at = [&](int x, int y, int channel) { return icon[(y * 32 + x) * 4 + channel]; };
  for (const Pixel& p : std::initializer_list<Pixel>{
           {0, 0, 0, 0, 0, 0},               // outside the rounded corner
           {31, 31, 0, 0, 0, 0},             // likewise, bottom right
           {2, 16, 0x4a, 0x15, 0x4b, 255},   // tile background
           {16, 16, 0xff, 0xff, 0xff, 255},  // where the bars cross
           {21, 11, 0x36, 0xc5, 0xf0, 255},  // top right circle
           {11, 21, 0x2e, 0xb6, 0x7d, 255},  // bottom left circle
           {21, 21, 0xec, 0xb2, 0x2e, 255},  // bottom right circle
           {11, 11, 0xe0, 0x1e, 0x5a, 255},  // top left circle, drawn last
       }) {
    SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
    EXPECT_EQ(at(p.x, p.y, 3), p.a);
    // Under zero alpha the colour cannot be seen, so it is left unchecked.
    if (p.a == 0) continue;
    EXPECT_EQ(at(p.x, p.y, 0), p.r);
    EXPECT_EQ(at(p.x, p.y, 1), p.g);
    EXPECT_EQ(at(p.x, p.y, 2), p.b);
  }
  // Anti-aliased edge: the rounded corner is partly covered.
  const unsigned edge = at(2, 2, 3);
  EXPECT_GT(edge, 0u);
  EXPECT_LT(edge, 255u);
}

}  // namespace
}  // namespace murmurel
