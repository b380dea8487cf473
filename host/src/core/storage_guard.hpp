// The web view's local-storage database, as the host sees it on the disk.
// WebKit writes it from its own process and gives the page no word when a
// write cannot reach the disk, when the database cannot be opened, or when it
// deletes the file; only the host can look. So before the page loads the host
// checks the folder and the database, keeps a last good copy where WebKit
// never deletes it, puts that copy back when WebKit's is missing or damaged,
// sets a damaged database aside (never deletes it), and tells the page what
// it found; while the app runs it keeps checking the folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "product.hpp"
#include "result.hpp"

namespace murmurel {

// The page's workspace entry in local storage.
inline constexpr std::string_view kWorkspaceEntryKey = product::kStorageKey;

struct HostConfig;

// Why what the page writes may not reach the disk, or why the stored
// workspace may not reach the page.
// `needs_restart`: the folder is writable again, but WebKit still holds the
// database it opened while the folder was read-only (see held_read_only).
enum class StorageFault { none, full, read_only, unreadable, needs_restart };

// "full", "read-only", "unreadable", "restart"; "" for none.
std::string_view fault_name(StorageFault fault);

// Where the database and its last good copy live.
struct StoragePlace {
  std::filesystem::path folder;    // WebKit's local-storage folder
  std::filesystem::path database;  // the page origin's database in it
  std::filesystem::path kept;      // the last good copy, outside WebKit's folders
};

// `data_dir` is the web view's base data folder. WebKit names a database after
// its origin: "<scheme>_<host>_<port, 0 when none>.localstorage".
StoragePlace storage_place(const std::filesystem::path& data_dir, const HostConfig& config);

enum class DatabaseState {
  missing,     // no file: nothing was ever stored, or WebKit deleted it
  empty,       // a file of no bytes
  good,        // opens, passes SQLite's quick check and holds the table WebKit uses
  damaged,     // not a database, or one that fails the check: WebKit would replace it
  unreadable,  // cannot be opened or read now (permissions, I/O); may be fine later
};

struct DatabaseCheck {
  DatabaseState state = DatabaseState::missing;
  bool holds_entry = false;  // a good database with a non-empty value under the key
};

// Reads the database only (never creates or changes a file beside it).
DatabaseCheck check_database(const std::filesystem::path& database, std::string_view key);

// Whether a write into `folder` reaches the disk: a probe file of one page is
// created, flushed and removed again, and the file system must have
// `room_needed` bytes free. A folder that does not exist yet is judged by the
// nearest one above it that does, where WebKit would have to create it.
StorageFault check_folder(const std::filesystem::path& folder, std::uintmax_t room_needed);

// The same judgement without writing anything, for the looks taken while the
// app runs: a probe written and flushed every few seconds, and again after
// each of WebKit's own writes (which the folder watch sees), would cost the
// disk a flush each time. A read-only mount and an immutable folder refuse
// access for writing even to root; a quota is only caught by the probe.
StorageFault look_at_folder(const std::filesystem::path& folder, std::uintmax_t room_needed);

// Room for one more whole copy of the database and its write-ahead log, with a
// margin: each write of the workspace rewrites its whole value.
std::uintmax_t room_needed_for(const std::filesystem::path& database);

// "<name>.damaged-YYYY-MM-DD-HHMMSS" (local time) beside `database`, with
// "-2", "-3"… added when that name is taken.
std::filesystem::path set_aside_path(const std::filesystem::path& database, std::time_t now);

// Copies a good database to `to` as one consistent file: written beside `to`
// under a temporary name, flushed, then renamed over it, so the previous copy
// stays whole until the new one is.
Result<void> copy_database(const std::filesystem::path& from, const std::filesystem::path& to);

// What start-up found and did, as the page is told it.
struct StorageReport {
  StorageFault fault = StorageFault::none;
  // The database holds the workspace entry, or may (it cannot be read now):
  // a page that reads no entry then must not write one over it.
  bool stored = false;
  // When the last good copy that was put back had been taken (ms since the epoch).
  std::optional<std::int64_t> restored_from_ms;
  std::string set_aside;  // file name of the damaged database set aside; empty when none
  // Not the page's: the database is good and is to become the last good copy
  // (prepare_storage left that to keep_last_good).
  bool keep_pending = false;

  // {"fault": "full" | "read-only" | "unreadable" | null, "stored": bool,
  //  "restoredFrom": ms | null, "setAside": name | null}
  std::string to_json() const;
};

// The script, run before the page's own code, that gives the page the report
// as window.murmurelStorage: {current(), subscribe(listener) -> unsubscribe}.
std::string storage_page_script(const StorageReport& report);
// Hands a new report to a loaded page; its listeners run.
std::string storage_update_script(const StorageReport& report);

// The checks and repairs made before the page loads, in this order: a damaged
// database is set aside; a missing, empty or set-aside one, or one without the
// entry, is replaced by the last good copy when that is good; a good one holding the entry becomes
// the new last good copy; then the folder is checked for writes and room.
//
// When the good database becomes the last good copy: within prepare_storage,
// or later through keep_last_good, so the copy of a large workspace need not
// hold up the window. SQLite's read transaction makes the later copy a whole
// state even while WebKit writes.
enum class KeepCopy { now, later };

StorageReport prepare_storage(const StoragePlace& place, std::string_view key, std::time_t now,
                              KeepCopy keep = KeepCopy::now);

// Copies the database to the last good copy's place; a failure is written to
// the standard error, as the copy is a precaution and nothing waits for it.
void keep_last_good(const StoragePlace& place);

// Whether a process started by `parent` (WebKit's network process is one)
// holds `database` open for reading only. SQLite opens a database it cannot
// write (on a read-only mount) read-only and keeps that handle so until it is
// closed, also once the mount is writable again: every write through it then
// fails, and WebKit gives the page no word of it. Reads /proc, as Linux has
// it; a macOS backend would ask libproc the same.
bool held_read_only(const std::filesystem::path& database, pid_t parent);

// The fault while the app runs: the folder's writes and room (looked at, not
// probed), and whether a database that is there can still be read.
StorageFault current_fault(const StoragePlace& place);

}  // namespace murmurel
