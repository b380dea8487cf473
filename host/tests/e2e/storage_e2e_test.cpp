// The workspace's local-storage entry in the real window, across real
// restarts: a photo at the upload limit, a workspace just under the engine's
// limit for 8-bit text, the notice once a write is refused, and the
// "Couldn't export" dialog when the chosen file cannot be written. Runs under
// a display (scripts/test uses Xvfb).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "host_process.hpp"
#include "window_actions.hpp"
#include "workspace_entry.hpp"

namespace murmurel::e2e {
namespace {

namespace fs = std::filesystem;

// WebKitGTK's local storage holds 5 MiB per origin, counting an 8-bit string
// at one byte per character: 5,242,880 less the 17 characters of the key.
constexpr long kLatin1Limit = 5'242'863;
constexpr std::size_t kPhotoBytes = 2'097'152;

// A 2 × 2 PNG padded with zero bytes to `size`, the upload limit of the user form.
fs::path write_png(const fs::path& path, std::size_t size) {
  static const std::string kPng(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00"
      "\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x16\x49\x44\x41\x54\x78\x9c\x63\xd0\xdb"
      "\x56\xfb\x66\x93\x1e\x83\xd9\xd1\x0f\x0f\xe4\xa2\x00\x2d\x48\x06\x71\x0d\x87\xa8\x3d\x00\x00"
      "\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      79);
  std::string bytes = kPng;
  bytes.resize(size, '\0');
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Sends `text`; true once the entry holds it.
bool send_and_store(HostProcess& host, const std::string& text) {
  return send_message(host, text) &&
         !wait_for_page(host, std::string(kEntry) + ".includes(" + js_string(text) + ")", "'yes'")
              .empty();
}

// The people manager's Edit user form for the seed's first user, its photo
// chosen through the web view's file chooser, then saved.
void give_tamsin_a_photo(HostProcess& host, const fs::path& photo) {
  click(host, ".rail-avatar");
  const Json marked = host.eval(R"JS(
    for (let i = 0; i < 100; i++) {
      const row = [...document.querySelectorAll(".user-row")]
        .find((r) => r.querySelector(".user-row-name")?.textContent.includes("Tamsin Vale"));
      const edit = row && [...row.querySelectorAll("button")].find((b) => b.textContent.trim() === "Edit");
      if (edit) { edit.setAttribute("data-e2e-edit", ""); return true; }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return false;
  )JS");
  ASSERT_EQ(marked, true) << "no Edit button for Tamsin Vale";
  click(host, "[data-e2e-edit]");
  ASSERT_TRUE(click_button(host, "Upload photo"));
  choose_in_file_dialog(host, photo);
  ASSERT_FALSE(
      wait_for_page(host, "document.querySelector('[role=dialog] .logo-editor img')", "'shown'")
          .empty())
      << "the chosen photo is not shown in the form";
  ASSERT_TRUE(click_button(host, "Save changes"));
  ASSERT_FALSE(
      wait_for_page(host, "JSON.parse(" + std::string(kEntry) + ").users[0].avatar", "'saved'")
          .empty())
      << "the photo never reached the entry";
  run("xdotool key Escape");  // closes the people manager
}

// The workspace settings with a logo chosen through the file chooser, saved.
void give_the_workspace_a_logo(HostProcess& host, const fs::path& logo) {
  click(host, ".workspace-actions .ws-icon");
  ASSERT_TRUE(click_button(host, "Upload image"));
  choose_in_file_dialog(host, logo);
  ASSERT_FALSE(
      wait_for_page(host, "document.querySelector('[role=dialog] .ws-logo-img')", "'shown'")
          .empty());
  ASSERT_TRUE(click_button(host, "Save"));
}

TEST(HostStorage, PhotoAtTheUploadLimitSurvivesRestartsAndLaterChanges) {
  TempDir home;
  const fs::path photo = write_png(home.path() / "photo.png", kPhotoBytes);
  std::string avatar;
  {
    auto host = start(home);
    give_tamsin_a_photo(*host, photo);
    avatar = stored_state(*host)["users"][0]["avatar"].get<std::string>();
    EXPECT_EQ(avatar.rfind("data:image/png;base64,", 0), 0u);
    EXPECT_GT(avatar.size(), kPhotoBytes * 4 / 3);
    EXPECT_TRUE(send_and_store(*host, "Sent with the photo"));
    EXPECT_FALSE(notice_shown(*host));
    quit_once_on_disk(*host);
  }
  for (const std::string next : {"Sent after the first restart", "Sent after the second restart"}) {
    auto host = start(home);
    const Json state = stored_state(*host);
    EXPECT_EQ(state["users"][0]["avatar"], avatar) << "the photo is gone after a restart";
    EXPECT_FALSE(notice_shown(*host)) << "the write at start was refused";
    EXPECT_TRUE(send_and_store(*host, next)) << "a change after a restart was not saved";
    EXPECT_FALSE(notice_shown(*host));
    quit_once_on_disk(*host);
  }
  auto host = start(home);
  EXPECT_EQ(last_general_text(stored_state(*host)), "Sent after the second restart");
  host->quit();
}

TEST(HostStorage, WorkspaceJustUnderTheLatin1LimitPersistsThroughRestartsAndOneMoreChange) {
  TempDir home;
  // Room left for the one message sent at the end, with its id and time.
  const long target = kLatin1Limit - 400;
  {
    auto host = start(home);
    // The seed plus some 35,000 messages of Latin-1 text in #random (not the
    // channel shown at start), written in the form the app writes (its emoji
    // escaped) as an 8-bit string, the last message padded to the exact size.
    const Json written =
        host->eval(R"JS(
      const target = )JS" +
                   std::to_string(target) +
                   R"JS(;
      const escape = (text) => text.replace(/[^\x00-\xff]/g, (u) => "\\u" + u.charCodeAt(0).toString(16).padStart(4, "0"));
      const state = JSON.parse()JS" +
                   kEntry + R"JS();
      const fill = (i) => ({ id: "m_fill_" + String(i).padStart(6, "0"), authorId: "u_odile",
        text: "Caf\u00e9 cr\u00e8me at four, the build is green ".repeat(3), ts: 1700000000000 + i * 60000 });
      const list = state.messages["channel:c_random"];
      const each = JSON.stringify(fill(0)).length + 1;
      const count = Math.floor((target - escape(JSON.stringify(state)).length - 200) / each);
      for (let i = 0; i < count; i++) list.push(fill(i));
      list[list.length - 1].text += "x".repeat(target - escape(JSON.stringify(state)).length);
      const text = escape(JSON.stringify(state));
      localStorage.setItem()JS" +
                   kKeyLiteral + R"JS(, new TextDecoder().decode(new TextEncoder().encode(text)));
      return text.length;
    )JS");
    ASSERT_EQ(written, target);
    quit_once_on_disk(*host);
  }
  for (int restart = 1; restart <= 2; ++restart) {
    auto host = start(home);
    EXPECT_EQ(stored_length(*host), target) << "after restart " << restart;
    EXPECT_FALSE(notice_shown(*host)) << "the write at start " << restart << " was refused";
    if (restart == 2) {
      EXPECT_TRUE(send_and_store(*host, "One more change")) << "refused after two restarts";
      EXPECT_FALSE(notice_shown(*host));
      EXPECT_GT(stored_length(*host), target);
    }
    quit_once_on_disk(*host);
  }
  auto host = start(home);
  EXPECT_EQ(last_general_text(stored_state(*host)), "One more change");
  EXPECT_FALSE(notice_shown(*host));
  host->quit();
}

TEST(HostStorage, PhotoAndLogoPastTheLimitShowTheNoticeUntilTheLogoGoes) {
  TempDir home;
  const fs::path photo = write_png(home.path() / "photo.png", kPhotoBytes);
  const fs::path logo = write_png(home.path() / "logo.png", kPhotoBytes);
  const fs::path exported = home.path() / "kept.json";
  std::string avatar;
  {
    auto host = start(home);
    give_tamsin_a_photo(*host, photo);
    avatar = stored_state(*host)["users"][0]["avatar"].get<std::string>();
    const Json last_good = host->eval(std::string("return ") + kEntry + ";");
    give_the_workspace_a_logo(*host, logo);

    const std::string notice =
        wait_for_page(*host, "document.querySelector('.save-failure-notice')",
                      "document.querySelector('.save-failure-notice p').textContent");
    ASSERT_FALSE(notice.empty()) << "no notice after a refused write";
    EXPECT_EQ(
        notice.rfind("Changes aren't being saved. The workspace is too large for this app's local "
                     "storage, so what changed since ",
                     0),
        0u)
        << notice;
    EXPECT_NE(
        notice.find(" will be lost when Murmurel closes. Remove a photo or the logo to make room, "
                    "or export a copy."),
        std::string::npos)
        << notice;
    EXPECT_EQ(notice.find("Murmurel started"), std::string::npos)
        << "a write did succeed: " << notice;
    EXPECT_EQ(host->eval(std::string("return ") + kEntry + ";"), last_good)
        << "the entry keeps its last good value";
    EXPECT_NE(host->eval("return document.querySelector('.ws-logo-img') !== null;"), false)
        << "the logo shows";

    // The notice's own export goes through the save dialog to the file.
    ASSERT_TRUE(mark_button(*host, "Export configuration\u2026", "data-e2e-notice-export"));
    click(*host, ".save-failure-notice [data-e2e-notice-export]");
    save_in_save_dialog(*host, exported);
    const std::string text = wait_for_export(exported);
    ASSERT_FALSE(text.empty()) << "no whole export document was written";
    const Json document = Json::parse(text);
    EXPECT_EQ(document["state"]["workspace"]["logo"].get<std::string>().rfind(
                  "data:image/png;base64,", 0),
              0u);

    // Removing the logo makes room again: the notice goes by itself.
    click(*host, ".workspace-actions .ws-icon");
    ASSERT_TRUE(click_button(*host, "Remove"));
    ASSERT_TRUE(click_button(*host, "Save"));
    EXPECT_FALSE(
        wait_for_page(*host, "document.querySelector('.save-failure-notice') === null", "'gone'")
            .empty());
    EXPECT_TRUE(stored_state(*host)["workspace"]["logo"].is_null());
    quit_once_on_disk(*host);
  }
  auto host = start(home);
  const Json state = stored_state(*host);
  EXPECT_TRUE(state["workspace"]["logo"].is_null());
  EXPECT_EQ(state["users"][0]["avatar"], avatar);
  EXPECT_FALSE(notice_shown(*host));
  host->quit();
}

struct ExportFailure {
  const char* name;
  std::string path;   // empty: the save dialog is cancelled
  std::string shown;  // empty: nothing is shown
};

void PrintTo(const ExportFailure& c, std::ostream* out) {
  *out << c.name;
}

class HostExport : public ::testing::TestWithParam<ExportFailure> {};

TEST_P(HostExport, FailureShowsTheHostsTextAndACancelShowsNothing) {
  const ExportFailure& c = GetParam();
  TempDir home;
  auto host = start(home);
  click(*host, ".workspace-title");
  ASSERT_TRUE(click_button(*host, "Export configuration\u2026"));
  if (c.path.empty()) {
    cancel_save_dialog(*host);
    // The host answered the page before the dialog closed, and answers reach
    // the page in order: whatever the answer shows is drawn two frames on.
    const Json shown = host->eval(
        "for (let i = 0; i < 2; i++) await new Promise((resolve) => "
        "requestAnimationFrame(resolve));"
        "return document.querySelector('[role=dialog]')?.innerText ?? '';");
    EXPECT_EQ(shown, "") << "a cancelled export showed something";
  } else {
    save_in_save_dialog(*host, c.path);
    const std::string dialog = wait_for_page(*host, "document.querySelector('[role=dialog]')",
                                             "document.querySelector('[role=dialog]').innerText");
    EXPECT_NE(dialog.find("Couldn't export"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find(c.shown), std::string::npos) << dialog;
    ASSERT_TRUE(click_button(*host, "OK"));
    EXPECT_FALSE(
        wait_for_page(*host, "document.querySelector('[role=dialog]') === null", "'closed'")
            .empty());
  }
  host->quit();
}

// Root writes into any folder whatever its mode, so a folder of sysfs, which
// refuses new files to everyone, stands in for a read-only folder there.
std::string read_only_folder_path() {
  if (::geteuid() == 0) return "/sys/murmurel-export.json";
  static TempDir folder;
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  return (folder.path() / "murmurel-export.json").string();
}

INSTANTIATE_TEST_SUITE_P(Ways, HostExport,
                         ::testing::Values(ExportFailure{"FullDisk", "/dev/full",
                                                         "No space left on device (os error 28)"},
                                           ExportFailure{"ReadOnlyFolder", read_only_folder_path(),
                                                         "Permission denied (os error 13)"},
                                           ExportFailure{"Cancelled", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace murmurel::e2e
