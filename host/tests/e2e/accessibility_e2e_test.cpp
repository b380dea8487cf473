// The real window as a screen reader meets it: the accessibility tree read
// over AT-SPI in each main state, and the focus events of walks made with
// the keyboard alone. Runs under a display inside a D-Bus session
// (scripts/test uses Xvfb and dbus-run-session); the test starts the
// session's accessibility bus itself.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../file_text.hpp"
#include "accessibility_tree.hpp"
#include "host_process.hpp"
#include "window_actions.hpp"

namespace murmurel::e2e {
namespace {

namespace fs = std::filesystem;

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = start_accessibility_bus()) GTEST_SKIP() << "no accessibility bus: " << *why;
    // GTK leaves its accessibility bridge off while this is set; the host inherits it.
    g_unsetenv("NO_AT_BRIDGE");
    host_ = std::make_unique<HostProcess>(home_.path());
    // Listening from the start, as a screen reader already running would.
    app_ = std::make_unique<AccessibleApp>(host_->pid());
    host_->wait_event("ready", 60s);
    host_->wait_for_interface();
    ASSERT_TRUE(app_->connect(60s)) << "the window's web document never appeared on the accessibility bus";
    const AxNode tree = app_->wait_for([](const AxNode& root) { return find_node(root, "entry", "Message #general"); });
    ASSERT_NE(find_node(tree, "entry", "Message #general"), nullptr) << tree.outline();
    const Json xid = host_->call(Json{{"op", "xid"}});
    run("xdotool windowfocus --sync " + std::to_string(xid.get<unsigned long>()));
  }
  void TearDown() override {
    if (HasFailure() && host_) {
      std::cerr << "host log:\n" << testing_support::slurp(home_.path() / "host.log") << "\n";
    }
    app_.reset();
    host_.reset();
  }

  TempDir home_;
  std::unique_ptr<HostProcess> host_;
  std::unique_ptr<AccessibleApp> app_;
};

TEST_F(AccessibilityTest, SeedControlsCarryTheirRolesAndNames) {
  const auto started = std::chrono::steady_clock::now();
  const AxNode tree = app_->document();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::cerr << "read in " << took.count() << " ms\n" << tree.outline();
  for (const char* name : {"Back", "Forward", "History", "Help", "Home", "DMs", "Activity", "Later", "Files",
                           "More", "Theme", "Tamsin Vale \u2014 switch user", "Fernwick HQ \u2014 workspace settings",
                           "Workspace settings", "Create channel", "Star", "Huddle", "Notifications"}) {
    EXPECT_NE(find_node(tree, "push button", name), nullptr) << name;
  }
  for (const char* name : {"Search", "Find a conversation", "Message #general"}) {
    EXPECT_NE(find_node(tree, "entry", name), nullptr) << name;
  }
}

}  // namespace
}  // namespace murmurel::e2e
