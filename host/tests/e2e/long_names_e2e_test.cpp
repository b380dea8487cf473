// Long user-given names and the user form in the real window (WebKitGTK):
// no region scrolls sideways at the smallest window size, the message time
// stays on one line, and the status list is drawn like the text fields.
// Screenshots go to the system's temporary folder for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "../file_text.hpp"
#include "host_process.hpp"
#include "workspace_entry.hpp"

namespace murmurel::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kShots = fs::temp_directory_path() / "murmurel-host-shots";

// [kind, name]: about 80 characters without a space, with spaces, and in emoji only.
const std::pair<const char*, const char*> kLongNames[] = {
    {"unbroken",
     "BartholomewBartholomewBartholomewBartholomewBartholomewBartholomewBartholomewBar"},
    {"spaced", "Bartholomew Fairweather Pennington Montgomery Wolfeschlegel Steinhausen Bergdorff"},
    {"flags", "🇫🇷🇩🇪🇯🇵🇧🇷🇨🇦🇮🇹🇪🇸🇳🇴🇸🇪🇫🇮🇫🇷🇩🇪🇯🇵🇧🇷🇨🇦🇮🇹🇪🇸🇳🇴🇸🇪🇫🇮🇫🇷🇩🇪🇯🇵🇧🇷🇨🇦🇮🇹🇪🇸🇳🇴🇸🇪🇫🇮"},
};

// Stores a workspace whose user-given names are all `name` (the workspace,
// two users, a channel and its topic, a group) and reloads the page on it.
std::string seed_script(const std::string& name) {
  return "const name = " + Json(name).dump() + R"JS(;
    const user = (id, displayName, avatarColor) =>
      ({ id, name: displayName, displayName, title: displayName, avatarColor, avatar: null, status: "active" });
    const members = ["u_me", "u_long", "u_ann"];
    const ts = new Date(2026, 2, 10, 13, 49).getTime();
    const state = {
      workspace: { name, logo: null },
      users: [user("u_me", name, "#e01e5a"), user("u_long", name + "2", "#2eb67d"), user("u_ann", "Ann Lee", "#36c5f0")],
      channels: [{ id: "c_long", name, topic: name, isPrivate: false, memberIds: members }],
      dmGroups: [{ id: "d_group", memberIds: members }],
      currentUserId: "u_me",
      messages: {
        "channel:c_long": [
          { id: "m_1", authorId: "u_long", text: "theirs", ts },
          { id: "m_2", authorId: "u_me", text: name, ts: ts + 60000, reactions: { "🎉": ["u_me"] } },
        ],
      },
    };
    localStorage.setItem()JS" +
         kKeyLiteral + R"JS(, JSON.stringify(state));
    setTimeout(() => location.reload(), 0);
    return true;
  )JS";
}

// Regions the user could scroll sideways (the document included), and
// message times that wrap, after the page has drawn.
const char* kSidewaysScript = R"JS(
  await new Promise(requestAnimationFrame);
  const found = [];
  const root = document.scrollingElement ?? document.documentElement;
  for (const element of [root, ...document.body.querySelectorAll("*")]) {
    const overflow = getComputedStyle(element).overflowX;
    const scrolls = element === root || overflow === "auto" || overflow === "scroll";
    const by = element.scrollWidth - element.clientWidth;
    if (scrolls && by > 0) found.push(`${element.className || element.tagName} by ${by} px`);
  }
  for (const time of document.querySelectorAll(".message-time")) {
    if (time.getClientRects().length !== 1) found.push(`time ${time.textContent} wraps`);
  }
  return found;
)JS";

class LongNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(kShots);
    host_ = std::make_unique<HostProcess>(home_.path());
    host_->wait_event("ready", 60s);
    host_->wait_for_interface();
    host_->call(Json{{"op", "resize"}, {"width", 860}, {"height", 520}});
    for (int i = 0; i < 50 && host_->call(Json{{"op", "size"}})["width"] != 860; ++i)
      std::this_thread::sleep_for(100ms);
  }
  void TearDown() override {
    if (HasFailure())
      std::cerr << "host log:\n" << testing_support::slurp(home_.path() / "host.log") << "\n";
    host_.reset();
  }

  // Runs `action` in the page, then returns what kSidewaysScript finds and saves a screenshot.
  Json sideways_after(const std::string& action, const std::string& shot) {
    host_->eval(action + "; return true;");
    const Json found = host_->eval(kSidewaysScript);
    run("import -window root " + (kShots / (shot + ".png")).string());
    return found;
  }

  TempDir home_;
  std::unique_ptr<HostProcess> host_;
};

TEST_F(LongNamesTest, NoRegionScrollsSidewaysAndTheTimeStaysOnOneLine) {
  // Presses the first element matching a selector and lets the page draw what follows.
  const std::string click =
      "const press = async (selector) => { document.querySelector(selector).click(); "
      "await new Promise(requestAnimationFrame); }";
  for (const auto& [kind, name] : kLongNames) {
    SCOPED_TRACE(kind);
    host_->eval(seed_script(name));
    host_->wait_for_interface();
    const std::string prefix = std::string("long-names-") + kind;
    EXPECT_EQ(sideways_after("", prefix + "-channel"), Json::array());
    EXPECT_EQ(
        sideways_after(click + "; await press('.workspace-actions [aria-label=\"New message\"]');"
                               "await press('.compose-row')",
                       prefix + "-new-message"),
        Json::array());
    EXPECT_EQ(
        sideways_after(click + "; await press('.modal .icon-btn'); await press('.rail-avatar')",
                       prefix + "-people"),
        Json::array());
    EXPECT_EQ(sideways_after(click + "; document.querySelectorAll('.user-row')[1]"
                                     ".querySelector('.btn-ghost.danger').click()",
                             prefix + "-delete"),
              Json::array());
  }
}

TEST_F(LongNamesTest, StatusListIsDrawnLikeTheTextFields) {
  const Json look = host_->eval(R"JS(
    document.querySelector(".rail-avatar").click();
    await new Promise(requestAnimationFrame);
    [...document.querySelectorAll(".user-row button")].find((b) => b.textContent === "Edit").click();
    await new Promise(requestAnimationFrame);
    const select = document.querySelector(".user-form select");
    const field = document.querySelector(".user-form input[type=text]");
    const style = getComputedStyle(select);
    return {
      heights: [select.getBoundingClientRect().height, field.getBoundingClientRect().height],
      background: style.backgroundColor,
      border: style.borderTopColor,
      chevron: style.backgroundImage.startsWith("url("),
    };
  )JS");
  run("import -window root " + (kShots / "user-form.png").string());
  EXPECT_EQ(look["heights"][0], look["heights"][1]);
  EXPECT_EQ(look["background"], "rgb(255, 255, 255)");
  EXPECT_EQ(look["border"], "rgb(182, 182, 182)");
  EXPECT_EQ(look["chevron"], true);
}

}  // namespace
}  // namespace murmurel::e2e
