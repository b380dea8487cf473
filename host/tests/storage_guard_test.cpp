/*
 * Runs the storage guard against real SQLite files in a fresh temporary folder for each test. The
 * fixture's place_ names the live database and its last good copy; helpers put either into a
 * chosen state, prepare_storage then keeps, restores or sets aside, and the outcome is read back
 * from disk. Other tests take single parts: file names, state checks, dated names, folder checks,
 * and whether a child process holds the database read-only. The rule behind the restore tests is
 * that a damaged database may lose its place but not its bytes.
 */
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <string>

#include "core/host_config.hpp"
#include "core/storage_guard.hpp"
#include "file_text.hpp"

namespace murmurel {
namespace {

namespace fs = std::filesystem;
using testing_support::put;
using testing_support::slurp;

constexpr std::string_view kKey = kWorkspaceEntryKey;
// Given to both prepare_storage and set_aside_path, so a test can work out the name a set-aside
// file will get.
constexpr std::time_t kNow = 1'773'480'360;  // a fixed moment for dated names

// A database in the shape WebKit writes: ItemTable with the entry, or without.
void make_database(const fs::path& path, const std::string& value) {
  fs::create_directories(path.parent_path());
  sqlite3* db = nullptr;
  // A failed ASSERT in a helper returns from the helper alone; the calling test is marked as
  // failed but carries on.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::string sql =
      "PRAGMA journal_mode=WAL; CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, "
      "value BLOB NOT NULL ON CONFLICT FAIL);";
  // An empty value means a table without the row. The value goes into the SQL as it stands, so
  // test values must hold no single quote.
  if (!value.empty())
    sql += "INSERT INTO ItemTable VALUES ('" + std::string(kKey) + "', '" + value + "');";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  // Closing the last connection folds the log into the file and removes the log. The database is
  // then one file, which make_truncated relies on when it reads and cuts it.
  sqlite3_close(db);
}

// The entry's value as SQLite reads it back from `path`; empty when it has none.
std::string entry_in(const fs::path& path) {
  sqlite3* db = nullptr;
  std::string value;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    // If the file has no ItemTable, the prepare fails and leaves the statement null; the step then
    // gives no row and the answer stays empty.
    sqlite3_prepare_v2(db, "SELECT value FROM ItemTable WHERE key = ?1", -1, &statement, nullptr);
    // SQLITE_STATIC makes SQLite keep the pointer without a copy, which works because the key's
    // text outlives the statement.
    sqlite3_bind_text(statement, 1, kKey.data(), static_cast<int>(kKey.size()), SQLITE_STATIC);
    if (sqlite3_step(statement) == SQLITE_ROW) {
      value.assign(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                   static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
  }
  // SQLite can hand back a handle even when opening fails, so the close stands outside the
  // condition.
  sqlite3_close(db);
  return value;
}

// Gives each test its own data folder and the StoragePlace that a release host would have in it.
class StorageGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = testing_support::new_temp_folder("/tmp/murmurel-storage-XXXXXX");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a place
    // built on an empty path.
    ASSERT_FALSE(data_.empty());
    place_ = storage_place(data_, HostConfig{});
  }
  void TearDown() override { fs::remove_all(data_); }

  // A good database whose checkpointed file is cut short: pages it names are gone.
  void make_truncated(const fs::path& path) {
    // A value of 20000 bytes does not fit in one of SQLite's usual 4096-byte pages, so it spills
    // onto further ones and cutting the file in half removes pages still in use.
    make_database(path, std::string(20000, 'w'));
    const std::string whole = slurp(path);
    put(path, whole.substr(0, whole.size() / 2));
  }

  fs::path data_;
  StoragePlace place_;
};

TEST_F(StorageGuardTest, NamesTheDatabaseAfterTheOriginAsWebKitDoes) {
  // The name joins scheme, host and port with underscores. The app's scheme has no port and gets
  // 0, while the dev server gives 5180, so release and development starts do not share a database.
  EXPECT_EQ(place_.database, data_ / "localstorage" / "murmurel_localhost_0.localstorage");
  EXPECT_EQ(place_.kept, data_ / "last-good" / "murmurel_localhost_0.localstorage");
  HostConfig dev;
  dev.use_dev_server = true;
  EXPECT_EQ(storage_place(data_, dev).database.filename(), "http_127.0.0.1_5180.localstorage");
}

TEST_F(StorageGuardTest, TellsEachStateOfTheDatabaseApart) {
  const fs::path folder = place_.folder;
  fs::create_directories(folder);
  make_database(folder / "with-entry", "{\"workspace\":{}}");
  make_database(folder / "without-entry", "");
  put(folder / "empty", "");
  put(folder / "garbage", std::string(8192, 'g'));
  // The count of 16 keeps the closing NUL, which belongs to SQLite's header text. The right
  // opening bytes alone must not pass for a good database.
  put(folder / "header-only", std::string("SQLite format 3\0", 16));
  make_truncated(folder / "truncated");
  // A folder exists but cannot be read as a file, so nothing can be said of its contents: it
  // counts as unreadable, not damaged.
  fs::create_directory(folder / "a-folder");

  struct Case {
    const char* name;
    DatabaseState state;
    bool holds_entry;
  };
  // Nothing above makes "missing". The "without-entry" case is good all the same: state judges the
  // file and holds_entry its contents, and prepare_storage needs both, since a good database
  // without the entry also gets the kept copy back.
  for (const Case& c :
       {Case{"missing", DatabaseState::missing, false},
        Case{"with-entry", DatabaseState::good, true},
        Case{"without-entry", DatabaseState::good, false},
        Case{"empty", DatabaseState::empty, false}, Case{"garbage", DatabaseState::damaged, false},
        Case{"header-only", DatabaseState::damaged, false},
        Case{"truncated", DatabaseState::damaged, false},
        Case{"a-folder", DatabaseState::unreadable, false}}) {
    const DatabaseCheck check = check_database(folder / c.name, kKey);
    EXPECT_EQ(check.state, c.state) << c.name;
    EXPECT_EQ(check.holds_entry, c.holds_entry) << c.name;
  }
}

TEST_F(StorageGuardTest, AGoodDatabaseBecomesTheLastGoodCopy) {
  make_database(place_.database, "mine");
  const StorageReport report = prepare_storage(place_, kKey, kNow);
  EXPECT_EQ(report.to_json(),
            R"({"fault":null,"stored":true,"restoredFrom":null,"setAside":null})");
  EXPECT_EQ(entry_in(place_.kept), "mine");
  // The live database is copied, not moved, so it still answers after the last good copy is made.
  EXPECT_EQ(entry_in(place_.database), "mine");
}

TEST_F(StorageGuardTest, ACopyLeftForLaterIsMadeByKeepLastGoodAlone) {
  make_database(place_.kept, "older");
  make_database(place_.database, "mine");
  // With KeepCopy::later the call only notes that a copy is due. The caller has to follow it with
  // keep_last_good, or the older copy stays, as the next checks show.
  const StorageReport report = prepare_storage(place_, kKey, kNow, KeepCopy::later);
  EXPECT_TRUE(report.keep_pending);
  EXPECT_EQ(report.to_json(), R"({"fault":null,"stored":true,"restoredFrom":null,"setAside":null})")
      << "the page is not told of it";
  EXPECT_EQ(entry_in(place_.kept), "older");
  keep_last_good(place_);
  EXPECT_EQ(entry_in(place_.kept), "mine");
  // Without the argument the copy is made inside the call, so nothing is left pending.
  EXPECT_FALSE(prepare_storage(place_, kKey, kNow).keep_pending);
}

TEST_F(StorageGuardTest, AMissingEmptyOrStartedAfreshDatabaseGetsTheLastGoodCopyBack) {
  // 0: missing; 1: no bytes; 2: WebKit's table without the entry.
  for (const int way : {0, 1, 2}) {
    make_database(place_.kept, "kept");
    if (way == 1) put(place_.database, "");
    if (way == 2) make_database(place_.database, "");
    // A log left by the database that went must not be applied to the copy.
    put(fs::path(place_.database.string() + "-wal"), "stale log");
    const StorageReport report = prepare_storage(place_, kKey, kNow);
    // The field has a value only if a copy was put back, so its presence is the sign of a restore.
    EXPECT_TRUE(report.restored_from_ms.has_value()) << way;
    EXPECT_TRUE(report.stored);
    // The field names a damaged database that was moved away; none of these three states counts as
    // damaged.
    EXPECT_TRUE(report.set_aside.empty());
    EXPECT_EQ(entry_in(place_.database), "kept") << way;
    EXPECT_FALSE(fs::exists(place_.database.string() + "-wal"));
    EXPECT_EQ(slurp(set_aside_path(place_.database, kNow).string() + "-wal"), "")
        << "the log is kept aside, not deleted";
    // Clears the copy and the files set aside, so the next way starts from nothing; make_database
    // makes its folders anew.
    fs::remove_all(data_);
  }
}

TEST_F(StorageGuardTest, AnEntryStillInTheLogIsReadWithItAndNeverReplaced) {
  // WebKit's process may end before it folds the log into the file: then the
  // file alone holds no table at all, and the log the table and the entry.
  make_database(place_.kept, "older");
  fs::create_directories(place_.folder);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(place_.database.c_str(), &db), SQLITE_OK);
  // A normal close would fold the log into the file, as make_database relies on; this switch
  // leaves the log in place.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // The order matters: the checkpoint runs before CREATE TABLE, so the table and the row are
  // written after it and stay in the log.
  const std::string sql =
      "PRAGMA journal_mode=WAL; PRAGMA wal_checkpoint; CREATE TABLE ItemTable (key TEXT UNIQUE "
      "ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL); INSERT INTO ItemTable VALUES "
      "('" +
      std::string(kKey) + "', 'newer');";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const fs::path log = place_.database.string() + "-wal";
  ASSERT_GT(fs::file_size(log), 0u) << "the fixture needs the entry in the log";
  // Reads the raw bytes, because opening the file through SQLite would apply the log and show the
  // entry.
  ASSERT_EQ(slurp(place_.database).find("newer"), std::string::npos);

  // A check that looked at the file alone would find no entry and put "older" over "newer", losing
  // the latest workspace.
  const StorageReport report = prepare_storage(place_, kKey, kNow);
  EXPECT_FALSE(report.restored_from_ms.has_value()) << "an older copy was put back";
  EXPECT_TRUE(report.stored);
  EXPECT_EQ(entry_in(place_.database), "newer");
  EXPECT_EQ(entry_in(place_.kept), "newer") << "the newer workspace becomes the last good copy";
}

TEST_F(StorageGuardTest, TellsADatabaseAChildHoldsReadOnlyFromOneItCanWrite) {
  make_database(place_.database, "mine");
  EXPECT_FALSE(held_read_only(place_.database, ::getpid())) << "nothing holds it";
  struct Case {
    const char* name;
    int mode;
    bool read_only;
  };
  for (const Case c : {Case{"read-only", O_RDONLY, true}, Case{"read and write", O_RDWR, false}}) {
    // Two pipes keep the processes in step: over ready the child tells that it has tried to open
    // the file, and over release it waits, still holding the file, until the parent has looked.
    int ready[2];
    // The child waits for a byte, not for the pipe to close: it inherits the write end as well, so
    // a close in the parent alone would not wake it.
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The forked child keeps to plain system calls and leaves with _exit, so it does not run the
    // rest of the tests or flush GoogleTest's buffers a second time.
    if (child == 0) {
      const int fd = ::open(place_.database.c_str(), c.mode);
      char byte = fd >= 0 ? '1' : '0';
      (void)!::write(ready[1], &byte, 1);
      (void)!::read(release[0], &byte, 1);
      ::_exit(0);
    }
    char opened = 0;
    // Blocks until the child has tried to open the file; looking earlier could find nothing held.
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    EXPECT_EQ(opened, '1') << c.name;
    EXPECT_EQ(held_read_only(place_.database, ::getpid()), c.read_only) << c.name;
    EXPECT_FALSE(held_read_only(place_.database, child)) << "only processes below the parent count";
    (void)!::write(release[1], "x", 1);
    ::waitpid(child, nullptr, 0);
    for (const int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
  }
}

TEST_F(StorageGuardTest, ADamagedDatabaseIsSetAsideWithItsBytesAndNeverDeleted) {
  struct Case {
    const char* name;
    bool with_copy;
  };
  for (const Case c : {Case{"garbage, no copy", false}, Case{"garbage, a good copy", true}}) {
    // The loop removes the whole data folder at its end, so each case has to make this one again.
    fs::create_directories(place_.folder);
    const std::string damaged(5000, '\x7f');
    put(place_.database, damaged);
    if (c.with_copy) make_database(place_.kept, "kept");
    // Worked out before prepare_storage runs: afterwards the name is taken and set_aside_path
    // would answer with the one ending in -2.
    const fs::path aside = set_aside_path(place_.database, kNow);
    const StorageReport report = prepare_storage(place_, kKey, kNow);

    // The report gives a bare file name, to be read relative to the storage folder.
    EXPECT_EQ(place_.folder / report.set_aside, aside) << c.name;
    EXPECT_EQ(slurp(place_.folder / report.set_aside), damaged) << c.name;
    EXPECT_EQ(report.stored, c.with_copy) << c.name;
    EXPECT_EQ(report.restored_from_ms.has_value(), c.with_copy) << c.name;
    // With no copy to put back, the place is left empty once the damaged file has moved away.
    EXPECT_EQ(fs::exists(place_.database), c.with_copy) << c.name;
    fs::remove_all(data_);
  }
}

TEST_F(StorageGuardTest, ACopyThatIsNotGoodIsNeverPutBack) {
  fs::create_directories(place_.kept.parent_path());
  // Being in the right place is not enough: the copy has to pass as a good database before it may
  // replace anything.
  put(place_.kept, "not a database");
  const StorageReport report = prepare_storage(place_, kKey, kNow);
  EXPECT_FALSE(report.restored_from_ms.has_value());
  EXPECT_FALSE(report.stored);
  EXPECT_FALSE(fs::exists(place_.database));
}

TEST_F(StorageGuardTest, DatedNamesNeverTakeAnExistingFile) {
  const fs::path database = data_ / "db.localstorage";
  std::tm local{};
  // The stamp in the name is local time, so the expected text is built in the same way.
  localtime_r(&kNow, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  const std::string first = database.string() + ".damaged-" + stamp;
  EXPECT_EQ(set_aside_path(database, kNow), first);
  put(first, "older");
  EXPECT_EQ(set_aside_path(database, kNow), first + "-2");
  // Only the log of the -2 name exists, yet that name is passed over. A database and its log move
  // together, so both names have to be free.
  put(first + "-2-wal", "its log");
  EXPECT_EQ(set_aside_path(database, kNow), first + "-3");
}

TEST_F(StorageGuardTest, AFolderIsJudgedByItsWritesAndItsRoom) {
  EXPECT_EQ(check_folder(data_, 0), StorageFault::none);
  // Not made yet: WebKit would create it under the data folder.
  EXPECT_EQ(check_folder(data_ / "localstorage" / "deeper", 0), StorageFault::none);
  // The second argument is the room needed in bytes. No disk has this much free, so a writable
  // folder still answers full, while 0 above asks only whether writing works.
  EXPECT_EQ(check_folder(data_, std::numeric_limits<std::uintmax_t>::max()), StorageFault::full);
  // The probe leaves nothing behind.
  EXPECT_TRUE(fs::is_empty(data_));
}

TEST_F(StorageGuardTest, TheRunningLookJudgesAlikeAndWritesNothing) {
  // The two functions are compared with each other at both ends: no room needed, and more than a
  // disk can have.
  for (const std::uintmax_t room :
       {std::uintmax_t{0}, std::numeric_limits<std::uintmax_t>::max()}) {
    EXPECT_EQ(look_at_folder(data_, room), check_folder(data_, room)) << room;
    EXPECT_EQ(look_at_folder(data_ / "localstorage" / "deeper", room),
              check_folder(data_ / "localstorage" / "deeper", room))
        << room;
  }
  // A file made and removed in the folder moves its time to now; an hour back
  // shows whether anything was.
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // This has to come after the check_folder calls above, since their probe files would move the
  // folder's time again.
  fs::last_write_time(data_, an_hour_ago);
  EXPECT_EQ(look_at_folder(data_, 0), StorageFault::none);
  EXPECT_EQ(fs::last_write_time(data_), an_hour_ago);
  EXPECT_EQ(check_folder(data_, 0), StorageFault::none);
  // This is the control: if the probe did not move the time either, the unchanged time above would
  // prove nothing about look_at_folder.
  EXPECT_NE(fs::last_write_time(data_), an_hour_ago) << "the probe should have touched the folder";
}

}  // namespace
}  // namespace murmurel
