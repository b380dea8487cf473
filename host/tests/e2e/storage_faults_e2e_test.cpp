// The local storage under real faults below the page: its folder on a small
// tmpfs filled to the last byte, a read-only bind mount, an immutable folder,
// a garbage or truncated database. Each case checks what the person is told,
// that the stored workspace is never lost, and that once the fault is lifted
// the next change is saved. Needs root (mount, chattr) and a display; where
// the kernel refuses a fault the case is skipped.
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../file_text.hpp"
#include "host_process.hpp"
#include "window_actions.hpp"
#include "workspace_entry.hpp"

namespace murmurel::e2e {
namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// Faults put on the storage, each with the command that lifts it. They are
// lifted in reverse order when the guard goes, also when a test fails, so no
// mount or immutable flag outlives the test.
class Faults {
 public:
  Faults() = default;
  Faults(const Faults&) = delete;
  Faults& operator=(const Faults&) = delete;
  ~Faults() { lift_all(); }

  // Runs `apply`; false (nothing to lift) when it fails.
  bool add(const std::string& apply, const std::string& lift) {
    if (std::system((apply + " 2>/dev/null").c_str()) != 0) return false;
    lifts_.push_back(lift);
    return true;
  }

  // Lifts the latest fault.
  void lift_last() {
    if (lifts_.empty()) return;
    std::system((lifts_.back() + " 2>/dev/null").c_str());
    lifts_.pop_back();
  }

  void lift_all() {
    while (!lifts_.empty()) lift_last();
  }

 private:
  std::vector<std::string> lifts_;
};

// The storage folder as its own small tmpfs, so it can be filled.
bool mount_small_disk(Faults& faults, const TempDir& home) {
  const fs::path folder = storage_folder(home);
  fs::create_directories(folder);
  return faults.add("mount -t tmpfs -o size=4m murmurel-e2e " + quoted(folder),
                    "umount -l " + quoted(folder));
}

// Fills the tmpfs to its last byte.
bool fill_disk(Faults& faults, const TempDir& home) {
  const fs::path filler = storage_folder(home) / "filler";
  // dd stops with "No space left on device", which is the point.
  faults.add("dd if=/dev/zero of=" + quoted(filler) + " bs=4k; sync; true",
             "rm -f " + quoted(filler));
  return fs::exists(filler) && fs::space(storage_folder(home)).available == 0;
}

// Whether any process holds a file of the storage folder open.
bool storage_open(const TempDir& home) {
  const std::string folder = storage_folder(home).string() + "/";
  std::error_code error;
  for (const auto& process : fs::directory_iterator("/proc", error)) {
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", error)) {
      if (fs::read_symlink(fd.path(), error).string().starts_with(folder)) return true;
    }
  }
  return false;
}

// WebKit's network process writes the database, and may still checkpoint it
// after the host has ended; a fault put on the files before then would be
// undone by it.
void wait_until_storage_closed(const TempDir& home) {
  for (int i = 0; i < 600 && storage_open(home); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(storage_open(home)) << "the storage files are still open";
}

// Starts on `home`, sends `text`, and quits once it is on the disk.
void store_a_message(const TempDir& home, const std::string& text) {
  {
    auto host = start(home);
    ASSERT_TRUE(send_message(*host, text));
    ASSERT_TRUE(entry_holds(*host, text));
    quit_once_on_disk(*host);
  }
  wait_until_storage_closed(home);
}

// After a restart with no fault: no notice, and every text in the workspace.
void expect_kept(const TempDir& home, const std::vector<std::string>& texts) {
  wait_until_storage_closed(home);
  auto host = start(home);
  for (const std::string& text : texts) {
    EXPECT_TRUE(entry_holds(*host, text)) << "\"" << text << "\" was lost";
  }
  EXPECT_FALSE(notice_shown(*host));
  host->quit();
}

// Quits and starts again on the same storage, which shows no notice.
void restart(std::unique_ptr<HostProcess>& host, const TempDir& home) {
  host->quit();
  wait_until_storage_closed(home);
  host = start(home);
  EXPECT_FALSE(notice_shown(*host));
}

// Whether the notice says the stored workspace could not be read: then the
// page shows the example, writes nothing, and reloads once the fault is gone.
bool holding(const std::string& notice) {
  return notice.find("The stored workspace can't be read") != std::string::npos;
}

// Whether the notice says WebKit keeps its database read-only until a
// restart, although the folder is writable again.
bool needs_restart(const std::string& notice) {
  return notice.find("stays so until Murmurel restarts") != std::string::npos;
}

// Lifts the fault with `lift`, then waits until the page saves again: a page
// that did not hold writes the whole state at once; one that held reloads,
// and shows the stored workspace if WebKit opens its database again. False
// once the notice says only a restart saves again. A script that was running
// when the page reloaded is answered with an error, so the check is asked
// again until it holds.
bool lift_and_wait(HostProcess& host, const std::function<void()>& lift) {
  lift();
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    const Json reply = host.wait_reply(host.send(
        Json{{"op", "eval"},
             {"script",
              "const notice = document.querySelector('.save-failure-notice');"
              "if (notice?.textContent.includes('until Murmurel restarts')) return 'restart';"
              "return notice === null && "
              "document.querySelector('.composer input') !== null;"}}));
    if (reply.value("ok", false) && reply.value("value", Json()) == "restart") return false;
    if (reply.value("ok", false) && reply.value("value", Json()) == true) return true;
    std::this_thread::sleep_for(250ms);
  }
  return false;
}

// WebKit may keep a database it could not open closed until it starts
// again: a page that still holds says so, and the next start shows the
// stored workspace.
void restart_if_still_holding(std::unique_ptr<HostProcess>& host, const TempDir& home,
                              bool saving) {
  if (saving) return;
  const std::string notice = wait_for_notice(*host);
  EXPECT_TRUE(holding(notice)) << "the notice stays after the fault was lifted: " << notice;
  restart(host, home);
}

TEST(HostStorageFaults, FullDiskAtStartLosesNothingAndSavesOnceThereIsRoom) {
  TempDir home;
  Faults faults;
  if (!mount_small_disk(faults, home)) GTEST_SKIP() << "mount -t tmpfs is not permitted here";
  store_a_message(home, "Saved before the disk filled");
  ASSERT_TRUE(fill_disk(faults, home)) << "the tmpfs could not be filled";
  {
    auto host = start(home);
    const std::string notice = wait_for_notice(*host);
    EXPECT_NE(notice.find("is full"), std::string::npos) << notice;
    if (!holding(notice)) {
      EXPECT_TRUE(entry_holds(*host, "Saved before the disk filled"));
      EXPECT_NE(notice.find("The disk that holds this app's local storage is full"),
                std::string::npos)
          << notice;
    }
    EXPECT_TRUE(fs::exists(storage_database(home)));
    restart_if_still_holding(host, home, lift_and_wait(*host, [&] { faults.lift_last(); }));
    EXPECT_TRUE(entry_holds(*host, "Saved before the disk filled"));
    EXPECT_TRUE(send_message(*host, "Sent once there was room"));
    EXPECT_TRUE(entry_holds(*host, "Sent once there was room"));
    quit_once_on_disk(*host);
  }
  EXPECT_TRUE(fs::exists(storage_database(home))) << "the database was deleted";
  expect_kept(home, {"Saved before the disk filled", "Sent once there was room"});
}

TEST(HostStorageFaults, DiskFillingWhileRunningShowsTheNoticeAndSavesEverythingOnceFreed) {
  TempDir home;
  Faults faults;
  if (!mount_small_disk(faults, home)) GTEST_SKIP() << "mount -t tmpfs is not permitted here";
  {
    auto host = start(home);
    ASSERT_TRUE(send_message(*host, "Saved while there was room"));
    ASSERT_TRUE(fill_disk(faults, home)) << "the tmpfs could not be filled";
    const std::string notice = wait_for_notice(*host);
    EXPECT_NE(
        notice.find("Changes aren't being saved. The disk that holds this app's local storage is "
                    "full, so what changed since "),
        std::string::npos)
        << notice;
    EXPECT_TRUE(send_message(*host, "Typed while the disk was full"));
    EXPECT_FALSE(entry_holds(*host, "Typed while the disk was full")) << "written to a full disk";
    EXPECT_TRUE(lift_and_wait(*host, [&] { faults.lift_last(); })) << "the notice stays once freed";
    EXPECT_TRUE(entry_holds(*host, "Typed while the disk was full")) << "not written once freed";
    EXPECT_TRUE(send_message(*host, "Sent after the disk was freed"));
    quit_once_on_disk(*host);
  }
  expect_kept(home, {"Saved while there was room", "Typed while the disk was full",
                     "Sent after the disk was freed"});
}

struct ReadOnlyCase {
  const char* name;
  // WebKit's process may end before it folds its log into the database. With
  // the log there, SQLite opens the database read-only under the fault and
  // WebKit keeps that handle, so only a restart saves again; without it,
  // WebKit can't open the database at all and the page holds.
  bool log_left;
  std::string set_up;  // @DIR@ stands for the storage folder; "" when none
  std::string undo_set_up;
  std::string apply;
  std::string lift;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out) {
  *out << c.name;
}

class HostReadOnlyStorage : public ::testing::TestWithParam<ReadOnlyCase> {};

std::string with_folder(std::string command, const fs::path& folder) {
  for (auto at = command.find("@DIR@"); at != std::string::npos; at = command.find("@DIR@")) {
    command.replace(at, 5, quoted(folder));
  }
  return command;
}

// Leaves the database's log beside it, as a process that ended before it
// folded the log in does, or folds it in (the last connection's close does).
void leave_log(const fs::path& database, bool left) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  if (left) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // A table made and dropped changes the schema's pages (an entry written
  // again as it is would not), which puts them in the log; the entry stays.
  ASSERT_EQ(
      sqlite3_exec(db, "CREATE TABLE scratch (x); DROP TABLE scratch;", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  const fs::path log = database.string() + "-wal";
  ASSERT_EQ(fs::exists(log) && fs::file_size(log) > 0, left) << "the log was not set up";
}

TEST_P(HostReadOnlyStorage, ShowsTheCauseWritesNothingAndSavesOnceWritable) {
  const ReadOnlyCase& c = GetParam();
  TempDir home;
  store_a_message(home, "Stored before the folder was locked");
  leave_log(storage_database(home), c.log_left);
  Faults faults;
  const fs::path folder = storage_folder(home);
  if ((!c.set_up.empty() &&
       !faults.add(with_folder(c.set_up, folder), with_folder(c.undo_set_up, folder))) ||
      !faults.add(with_folder(c.apply, folder), with_folder(c.lift, folder))) {
    GTEST_SKIP() << c.name << " is not permitted here";
  }
  {
    auto host = start(home);
    const std::string notice = wait_for_notice(*host);
    EXPECT_NE(notice.find("read-only"), std::string::npos) << notice;
    EXPECT_TRUE(send_message(*host, "Typed while the folder was locked"));
    EXPECT_FALSE(entry_holds(*host, "Typed while the folder was locked"))
        << "written while read-only";
    const bool saving = lift_and_wait(*host, [&] { faults.lift_last(); });
    if (!saving) {
      const std::string told = wait_for_notice(*host);
      EXPECT_TRUE(holding(told) || needs_restart(told))
          << "the notice stays after the fault was lifted: " << told;
      if (c.log_left) {
        EXPECT_TRUE(needs_restart(told)) << told;
      }
      EXPECT_FALSE(entry_holds(*host, "Typed while the folder was locked"))
          << "written through a read-only handle";
      restart(host, home);
    }
    EXPECT_TRUE(entry_holds(*host, "Stored before the folder was locked"));
    EXPECT_TRUE(send_message(*host, "Sent once the folder was writable"));
    quit_once_on_disk(*host);
  }
  expect_kept(home, {"Stored before the folder was locked", "Sent once the folder was writable"});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HostReadOnlyStorage,
    // The mount is made writable again in place, as an administrator would,
    // rather than taken away under the files WebKit holds open in it.
    ::testing::Values(
        ReadOnlyCase{"ReadOnlyBindMount", false, "mount --bind @DIR@ @DIR@", "umount -l @DIR@",
                     "mount -o remount,bind,ro @DIR@", "mount -o remount,bind,rw @DIR@"},
        ReadOnlyCase{"ReadOnlyBindMountOverALog", true, "mount --bind @DIR@ @DIR@",
                     "umount -l @DIR@", "mount -o remount,bind,ro @DIR@",
                     "mount -o remount,bind,rw @DIR@"},
        ReadOnlyCase{"ImmutableFolder", false, "", "", "chattr +i @DIR@", "chattr -i @DIR@"},
        ReadOnlyCase{"ImmutableFolderOverALog", true, "", "", "chattr +i @DIR@",
                     "chattr -i @DIR@"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DamageCase {
  const char* name;
  bool with_last_good_copy;  // a start with the good database came before the damage
  std::function<void(const fs::path&)> damage;
  std::string told;
};

void PrintTo(const DamageCase& c, std::ostream* out) {
  *out << c.name;
}

class HostDamagedDatabase : public ::testing::TestWithParam<DamageCase> {};

TEST_P(HostDamagedDatabase, IsSetAsideUnderADatedNameAndThePersonIsTold) {
  const DamageCase& c = GetParam();
  TempDir home;
  store_a_message(home, "Stored before the damage");
  if (c.with_last_good_copy) {
    start(home)->quit();
    wait_until_storage_closed(home);
  }
  const fs::path database = storage_database(home);
  c.damage(database);
  const std::string damaged = testing_support::slurp(database);
  {
    auto host = start(home);
    const std::string told = recovery_notice(*host);
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    EXPECT_FALSE(notice_shown(*host));
    EXPECT_EQ(entry_holds(*host, "Stored before the damage"), c.with_last_good_copy);

    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(storage_folder(home))) {
      if (entry.path().filename().string().find(".damaged-") != std::string::npos &&
          !entry.path().string().ends_with("-wal")) {
        aside.push_back(entry.path());
      }
    }
    ASSERT_EQ(aside.size(), 1u) << "the damaged database is not beside the new one";
    EXPECT_TRUE(testing_support::slurp(aside[0]) == damaged) << "the damaged database was changed";
    EXPECT_NE(told.find(aside[0].filename().string()), std::string::npos) << told;

    EXPECT_TRUE(send_message(*host, "Sent after the damage"));
    quit_once_on_disk(*host);
  }
  std::vector<std::string> kept = {"Sent after the damage"};
  if (c.with_last_good_copy) kept.push_back("Stored before the damage");
  expect_kept(home, kept);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HostDamagedDatabase,
    ::testing::Values(DamageCase{"GarbageWithoutACopy", false,
                                 [](const fs::path& database) {
                                   testing_support::put(database, std::string(16384, '\x5a'));
                                 },
                                 "The stored workspace was damaged. Murmurel set it aside as "
                                 "murmurel_localhost_0.localstorage.damaged-"},
                      DamageCase{"TruncatedWithALastGoodCopy", true,
                                 [](const fs::path& database) {
                                   const std::string whole = testing_support::slurp(database);
                                   testing_support::put(database,
                                                        whole.substr(0, whole.size() / 2));
                                 },
                                 "and put back its last good copy, from "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace murmurel::e2e
