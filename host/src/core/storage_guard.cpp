/*
 * Checks the web view's local-storage database, sets a damaged one aside, puts back the last good
 * copy and reports what went wrong. prepare_storage drives this: check_database classifies the
 * file, set_aside and copy_database act on the verdict, and check_folder then tests whether the
 * folder takes writes. current_fault and held_read_only look at the same files without changing
 * them. The state lives in the files themselves. A process that already had the database open
 * would go on writing to the renamed file, so prepare_storage has to run before the web view opens
 * it.
 */
#include "storage_guard.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host_config.hpp"
#include "write_file.hpp"

namespace murmurel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProbeName = ".murmurel-probe";
constexpr std::size_t kProbeBytes = 4096;
constexpr std::uintmax_t kRoomMargin = 1024 * 1024;
constexpr std::string_view kSqliteMagic{"SQLite format 3\0", 16};

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using DatabasePtr = std::unique_ptr<sqlite3, CloseDatabase>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Owns one descriptor, or -1 for a failed open, which the destructor skips. Copying is deleted
// because two owners would close the same number twice, and by then it may belong to another file.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now; false when the close reported an error (a write that failed late).
  bool close() {
    const int fd = fd_;
    // Cleared before the close so that the destructor does not close the number again, even when
    // the close fails.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// A SQLite URI for `path`: "%", "?" and "#" would otherwise end or change it.
std::string file_uri(const fs::path& path, std::string_view options) {
  std::string uri = "file:";
  for (const unsigned char c : path.string()) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
      // Room for "%", two digits and the NUL: "#" becomes "%23". Bytes outside ASCII go the same
      // way, one escape a byte.
      std::array<char, 4> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "%%%02X", c);
      uri += escaped.data();
    } else {
      uri.push_back(static_cast<char>(c));
    }
  }
  return uri + "?" + std::string(options);
}

// Result codes that say the bytes are not a usable database, as opposed to
// ones that say they could not be read now.
bool means_damaged(int code) {
  // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
  // 0xff is 11, SQLITE_CORRUPT.
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Filled in order, and a step that fails leaves the later flags false. passes_check false with
// code SQLITE_OK therefore means that the check ran and did not answer "ok".
struct Inspection {
  int code = SQLITE_OK;  // the first failure, or SQLITE_OK
  bool passes_check = false;
  bool has_table = false;
  bool holds_entry = false;
};

Inspection inspect(const fs::path& database, std::string_view key, std::string_view options) {
  Inspection found;
  sqlite3* raw = nullptr;
  found.code = sqlite3_open_v2(file_uri(database, options).c_str(), &raw,
                               SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  // SQLite usually hands back a handle even when opening fails, so it is owned before the code is
  // looked at.
  const DatabasePtr db(raw);
  if (found.code != SQLITE_OK) return found;
  sqlite3_extended_result_codes(db.get(), 1);

  auto prepare = [&](const char* sql) {
    sqlite3_stmt* statement = nullptr;
    found.code = sqlite3_prepare_v2(db.get(), sql, -1, &statement, nullptr);
    return StatementPtr(statement);
  };

  const StatementPtr check = prepare("PRAGMA quick_check");
  if (!check) return found;
  const int step = sqlite3_step(check.get());
  if (step != SQLITE_ROW) {
    found.code = step;
    return found;
  }
  const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
  found.passes_check = verdict != nullptr && std::strcmp(verdict, "ok") == 0;
  if (!found.passes_check) return found;

  const StatementPtr table =
      prepare("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'ItemTable'");
  if (!table) return found;
  if (sqlite3_step(table.get()) != SQLITE_ROW) return found;
  found.has_table = sqlite3_column_int(table.get(), 0) == 1;
  if (!found.has_table) return found;

  const StatementPtr entry = prepare("SELECT length(value) FROM ItemTable WHERE key = ?1");
  if (!entry) return found;
  sqlite3_bind_text(entry.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const int row = sqlite3_step(entry.get());
  if (row == SQLITE_ROW) {
    // An entry with an empty or null value counts as absent: its length is 0 or NULL, and NULL
    // reads as 0. No row at all ends in SQLITE_DONE and is no failure.
    found.holds_entry = sqlite3_column_int64(entry.get(), 0) > 0;
  } else if (row != SQLITE_DONE) {
    found.code = row;
  }
  return found;
}

Inspection inspect_a_copy(const fs::path& database, std::string_view key) {
  // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
  std::string pattern = (fs::temp_directory_path() / "murmurel-storage-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return Inspection{SQLITE_CANTOPEN};
  const fs::path folder = pattern;
  const fs::path copy = folder / database.filename();
  std::error_code error;
  fs::copy_file(database, copy, error);
  const fs::path log(database.string() + "-wal");
  if (!error && fs::exists(log)) fs::copy_file(log, copy.string() + "-wal", error);
  // A failed copy is reported as SQLITE_CANTOPEN, which means_damaged rejects: the database then
  // counts as unreadable and is not set aside. The folder is removed after inspect has closed its
  // handles.
  Inspection found = error ? Inspection{SQLITE_CANTOPEN} : inspect(copy, key, "mode=ro");
  fs::remove_all(folder, error);
  return found;
}

std::optional<std::int64_t> modified_ms(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
}

// WebKit's companions of a database: the write-ahead log and its index.
fs::path companion(const fs::path& database, std::string_view suffix) {
  return fs::path(database.string() + std::string(suffix));
}

// A log left beside a database that is set aside or replaced would be applied
// to the next file of that name; one that holds anything goes with the old
// database (to `aside`), an empty one is dropped. The index is only a cache
// of the log and is dropped.
void move_companions(const fs::path& database, const fs::path& aside) {
  const fs::path log = companion(database, "-wal");
  std::error_code error;
  // For a missing log file_size returns the largest value, so the error has to be tested too.
  if (fs::file_size(log, error) > 0 && !error) {
    ::rename(log.c_str(), companion(aside, "-wal").c_str());
  } else {
    ::unlink(log.c_str());
  }
  ::unlink(companion(database, "-shm").c_str());
}

Result<fs::path> set_aside(const fs::path& database, std::time_t now) {
  const fs::path target = set_aside_path(database, now);
  // rename replaces an existing target without asking, hence the free name from set_aside_path.
  // The log follows after the database has moved, so a failed rename leaves the pair together.
  if (::rename(database.c_str(), target.c_str()) != 0) return fail(os_error_text(errno));
  move_companions(database, target);
  return target;
}

// A folder that does not exist yet is judged by the nearest one above it
// that does, where WebKit would have to create it.
fs::path nearest_folder(fs::path folder) {
  std::error_code error;
  while (!fs::is_directory(folder, error) && folder.has_relative_path()) {
    folder = folder.parent_path();
  }
  return folder;
}

bool has_room(const fs::path& folder, std::uintmax_t room_needed) {
  struct statvfs space {};
  // Room that cannot be measured counts as enough. f_bavail is what an unprivileged user may use,
  // in units of f_frsize, and is widened before the product is taken.
  return ::statvfs(folder.c_str(), &space) != 0 ||
         static_cast<std::uintmax_t>(space.f_bavail) * space.f_frsize >= room_needed;
}

bool flush_file(const fs::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return fd.get() >= 0 && ::fsync(fd.get()) == 0 && fd.close();
}

// The parent of process `pid` as /proc/<pid>/stat tells it; -1 when unknown.
// The process name in it is in parentheses and may hold any character, so
// the fields are read after the last ")".
pid_t parent_of(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto end = stat.rfind(')');
  if (end == std::string::npos) return -1;
  // What follows is the state and then the parent: " S 41 ..." gives 41. A process that has ended
  // leaves no text, no ")" and so -1.
  std::istringstream fields(stat.substr(end + 1));
  std::string state;
  pid_t parent = -1;
  fields >> state >> parent;
  return fields ? parent : -1;
}

// Every process below `parent`, as the ids /proc lists.
std::vector<std::string> descendants_of(pid_t parent) {
  std::vector<std::pair<std::string, pid_t>> processes;
  std::error_code error;
  for (fs::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    processes.emplace_back(name, parent_of(name));
  }
  std::vector<std::string> found;
  // Works as a stack over the single pass made above: starting from 7, with 8 under 7 and 9 under
  // 8, it finds 8, then 9. The starting process itself is not in the result, so held_read_only
  // ignores its descriptors.
  std::vector<pid_t> parents{parent};
  while (!parents.empty()) {
    const pid_t current = parents.back();
    parents.pop_back();
    for (const auto& [pid, its_parent] : processes) {
      if (its_parent != current) continue;
      found.push_back(pid);
      parents.push_back(static_cast<pid_t>(std::stol(pid)));
    }
  }
  return found;
}

// The open flags /proc/<pid>/fdinfo/<fd> gives (octal), or -1.
long open_flags(const fs::path& fdinfo) {
  std::ifstream in(fdinfo);
  std::string field;
  while (in >> field) {
    if (field == "flags:") {
      std::string octal;
      in >> octal;
      // The kernel writes the flags in octal, so base 8 is given: "0100002" masked with O_ACCMODE
      // leaves 2, O_RDWR.
      return std::strtol(octal.c_str(), nullptr, 8);
    }
  }
  return -1;
}

}  // namespace

std::string_view fault_name(StorageFault fault) {
  switch (fault) {
    case StorageFault::full:
      return "full";
    case StorageFault::read_only:
      return "read-only";
    case StorageFault::unreadable:
      return "unreadable";
    case StorageFault::needs_restart:
      return "restart";
    case StorageFault::none:
      break;
  }
  return "";
}

StoragePlace storage_place(const fs::path& data_dir, const HostConfig& config) {
  // "murmurel://localhost/" -> murmurel_localhost_0; "http://127.0.0.1:5180/" ->
  // http_127.0.0.1_5180
  const std::string origin = config.page_origin();
  const auto scheme_end = origin.find("://");
  const std::string scheme = origin.substr(0, scheme_end);
  std::string host = origin.substr(scheme_end + 3);
  // The slash goes first, or the port would come out as "5180/". Without a colon the port stays 0.
  if (!host.empty() && host.back() == '/') host.pop_back();
  std::string port = "0";
  if (const auto colon = host.rfind(':'); colon != std::string::npos) {
    port = host.substr(colon + 1);
    host.erase(colon);
  }
  StoragePlace place;
  place.folder = data_dir / "localstorage";
  const std::string name = scheme + "_" + host + "_" + port + ".localstorage";
  place.database = place.folder / name;
  place.kept = data_dir / "last-good" / name;
  return place;
}

DatabaseCheck check_database(const fs::path& database, std::string_view key) {
  struct stat info {};
  if (::stat(database.c_str(), &info) != 0) {
    return {errno == ENOENT ? DatabaseState::missing : DatabaseState::unreadable, false};
  }
  if (!S_ISREG(info.st_mode)) return {DatabaseState::unreadable, false};
  // Tested before the header, which an empty file would fail: an empty file may simply be
  // replaced, whereas a damaged one is set aside first.
  if (info.st_size == 0) return {DatabaseState::empty, false};

  std::array<char, 16> header{};
  {
    FileDescriptor fd(::open(database.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return {DatabaseState::unreadable, false};
    const ssize_t got = ::pread(fd.get(), header.data(), header.size(), 0);
    if (got < 0) return {DatabaseState::unreadable, false};
    if (static_cast<std::size_t>(got) < header.size() ||
        std::string_view(header.data(), header.size()) != kSqliteMagic) {
      return {DatabaseState::damaged, false};
    }
  }

  // Read-only opening still wants the log's index beside a database in WAL
  // mode; where none can be made (a read-only folder), a copy of the database
  // and its log is read instead, since the log may hold all that was written.
  Inspection found = inspect(database, key, "mode=ro");
  // The copy is tried when the first look was inconclusive; a verdict of damage stands without a
  // second look. The copy's result replaces the first one entirely.
  if (found.code != SQLITE_OK && !means_damaged(found.code)) {
    found = inspect_a_copy(database, key);
  }
  if (means_damaged(found.code) || (found.code == SQLITE_OK && !found.passes_check)) {
    return {DatabaseState::damaged, false};
  }
  if (found.code != SQLITE_OK) return {DatabaseState::unreadable, false};
  // A database without WebKit's table holds nothing WebKit would read.
  return {DatabaseState::good, found.holds_entry};
}

StorageFault check_folder(const fs::path& folder, std::uintmax_t room_needed) {
  const fs::path existing = nearest_folder(folder);
  const fs::path probe = existing / (std::string(kProbeName) + "-" + std::to_string(::getpid()));
  FileDescriptor fd(::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  int failure = fd.get() < 0 ? errno : 0;
  if (failure == 0) {
    const std::string page(kProbeBytes, '\0');
    // Free-space figures can miss quotas and delayed allocation, so a real page is written and
    // forced to disk before the folder is believed.
    if (::write(fd.get(), page.data(), page.size()) != static_cast<ssize_t>(page.size()) ||
        ::fsync(fd.get()) != 0) {
      failure = errno != 0 ? errno : ENOSPC;
    }
    if (!fd.close() && failure == 0) failure = errno;
    ::unlink(probe.c_str());
  }
  if (failure == ENOSPC || failure == EDQUOT) return StorageFault::full;
  if (failure != 0) return StorageFault::read_only;
  return has_room(existing, room_needed) ? StorageFault::none : StorageFault::full;
}

StorageFault look_at_folder(const fs::path& folder, std::uintmax_t room_needed) {
  const fs::path existing = nearest_folder(folder);
  // Decides from permissions and free space without writing, unlike check_folder. A folder that
  // vanishes between the two lookups gives none.
  if (::access(existing.c_str(), W_OK) != 0) {
    return errno == ENOENT ? StorageFault::none : StorageFault::read_only;
  }
  return has_room(existing, room_needed) ? StorageFault::none : StorageFault::full;
}

std::uintmax_t room_needed_for(const fs::path& database) {
  // Enough for a second copy of database and log plus 1 MiB: sizes of 3 MiB and 1 MiB ask for 5
  // MiB. A file that cannot be measured adds nothing.
  std::uintmax_t bytes = kRoomMargin;
  std::error_code error;
  for (const fs::path& file : {database, companion(database, "-wal")}) {
    const std::uintmax_t size = fs::file_size(file, error);
    if (!error) bytes += size;
  }
  return bytes;
}

fs::path set_aside_path(const fs::path& database, std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d-%H%M%S", &local);
  const std::string base = database.string() + ".damaged-" + stamp.data();
  fs::path candidate = base;
  std::error_code error;
  // Two set-asides in the same second get different names, the later one ending in "-2". The log's
  // name must be free as well, since move_companions renames onto it.
  for (int n = 2; fs::exists(candidate, error) || fs::exists(companion(candidate, "-wal"), error);
       ++n) {
    candidate = base + "-" + std::to_string(n);
  }
  return candidate;
}

Result<void> copy_database(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::create_directories(to.parent_path(), error);
  if (error) return fail(error.message());
  // Beside the target, so that rename stays within one folder. A leftover is removed first because
  // VACUUM INTO refuses a target that already has content.
  const fs::path temporary = to.string() + ".tmp-" + std::to_string(::getpid());
  ::unlink(temporary.c_str());

  sqlite3* raw = nullptr;
  int code = sqlite3_open_v2(file_uri(from, "mode=ro").c_str(), &raw,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  DatabasePtr db(raw);
  sqlite3_stmt* statement = nullptr;
  // VACUUM INTO reads through SQLite, so the copy includes what is still in the log and needs no
  // log of its own.
  if (code == SQLITE_OK)
    code = sqlite3_prepare_v2(db.get(), "VACUUM INTO ?1", -1, &statement, nullptr);
  const StatementPtr vacuum(statement);
  if (code == SQLITE_OK) {
    const std::string target = temporary.string();
    sqlite3_bind_text(vacuum.get(), 1, target.c_str(), -1, SQLITE_TRANSIENT);
    code = sqlite3_step(vacuum.get()) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db.get());
  }
  if (code != SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(code);
    ::unlink(temporary.c_str());
    return fail("cannot copy " + from.string() + ": " + message);
  }
  // The data is flushed before the name changes: after a crash the target should be the old file
  // or the whole new one, not a partial copy.
  if (!flush_file(temporary) || ::rename(temporary.c_str(), to.c_str()) != 0) {
    const std::string message = os_error_text(errno);
    ::unlink(temporary.c_str());
    return fail("cannot copy " + from.string() + ": " + message);
  }
  return {};
}

std::string StorageReport::to_json() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["fault"] = fault == StorageFault::none ? nlohmann::ordered_json() : fault_name(fault);
  out["stored"] = stored;
  out["restoredFrom"] =
      restored_from_ms ? nlohmann::ordered_json(*restored_from_ms) : nlohmann::ordered_json();
  out["setAside"] =
      set_aside.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(set_aside);
  // Invalid UTF-8 in a file name is replaced where dump would otherwise throw, and escaping
  // everything beyond ASCII keeps the text plain inside the scripts that embed it.
  return out.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::ordered_json::error_handler_t::replace);
}

StorageReport prepare_storage(const StoragePlace& place, std::string_view key, std::time_t now,
                              KeepCopy keep) {
  StorageReport report;
  DatabaseCheck database = check_database(place.database, key);
  // Data that cannot be read may still be there. The flag makes stored true and, if the folder has
  // no fault, becomes the unreadable fault at the end.
  bool may_hold_entry = database.state == DatabaseState::unreadable;

  if (database.state == DatabaseState::damaged) {
    Result<fs::path> moved = set_aside(place.database, now);
    if (moved) {
      report.set_aside = moved->filename().string();
      // From here on the database counts as missing, which opens the way to restoring the kept
      // copy.
      database = {DatabaseState::missing, false};
    } else {
      // Left where it is, WebKit would replace it at the first write.
      std::fprintf(stderr, "cannot set aside the damaged %s: %s\n", place.database.c_str(),
                   moved.error().c_str());
      // The state stays damaged, so the file is not replaceable and nothing is copied over it.
      may_hold_entry = true;
    }
  }

  // A database without the entry is one WebKit started afresh (it does when
  // it cannot open the file it had); the app always writes the entry.
  const bool replaceable = database.state == DatabaseState::missing ||
                           database.state == DatabaseState::empty ||
                           (database.state == DatabaseState::good && !database.holds_entry);
  if (replaceable) {
    const DatabaseCheck kept = check_database(place.kept, key);
    if (kept.state == DatabaseState::good && kept.holds_entry) {
      // Must come before the copy takes the name, or the old log would be applied to the restored
      // database. After a successful set_aside the log has normally gone already.
      move_companions(place.database, set_aside_path(place.database, now));
      Result<void> restored = copy_database(place.kept, place.database);
      if (restored) {
        report.restored_from_ms = modified_ms(place.kept);
        database = {DatabaseState::good, true};
      } else {
        std::fprintf(stderr, "cannot put back the last good copy: %s\n", restored.error().c_str());
        // A kept copy with the entry exists, so stored is reported as true together with a fault,
        // not as an empty start.
        may_hold_entry = true;
      }
    }
  } else if (database.state == DatabaseState::good && database.holds_entry) {
    // Reached with a sound database that holds the entry, so one that WebKit started afresh does
    // not overwrite the kept copy.
    if (keep == KeepCopy::now) {
      keep_last_good(place);
    } else {
      report.keep_pending = true;
    }
  }

  report.stored = may_hold_entry || (database.state == DatabaseState::good && database.holds_entry);
  // Measured after a restore, so the size of the restored database is counted. A folder fault
  // takes precedence over unreadable.
  report.fault = check_folder(place.folder, room_needed_for(place.database));
  if (report.fault == StorageFault::none && may_hold_entry) report.fault = StorageFault::unreadable;
  return report;
}

void keep_last_good(const StoragePlace& place) {
  Result<void> kept = copy_database(place.database, place.kept);
  if (!kept)
    std::fprintf(stderr, "cannot keep a copy of the workspace: %s\n", kept.error().c_str());
}

bool held_read_only(const fs::path& database, pid_t parent) {
  struct stat target {};
  if (::stat(database.c_str(), &target) != 0) return false;
  for (const std::string& pid : descendants_of(parent)) {
    const fs::path process = fs::path("/proc") / pid;
    // A process that ends meanwhile takes its entries with it: the look at
    // it just ends.
    std::error_code error;
    for (fs::directory_iterator fd(process / "fd", error), end; !error && fd != end;
         fd.increment(error)) {
      struct stat file {};
      // Device and inode identify the file whatever path it was opened by; stat on the /proc entry
      // follows through to the open file.
      if (::stat(fd->path().c_str(), &file) != 0 || file.st_dev != target.st_dev ||
          file.st_ino != target.st_ino) {
        continue;
      }
      const long flags = open_flags(process / "fdinfo" / fd->path().filename());
      // O_RDONLY is 0, so the access mode has to be masked and compared, not tested as a flag. One
      // such descriptor settles the answer.
      if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) return true;
    }
  }
  return false;
}

StorageFault current_fault(const StoragePlace& place) {
  const StorageFault folder = look_at_folder(place.folder, room_needed_for(place.database));
  if (folder != StorageFault::none) return folder;
  struct stat info {};
  if (::stat(place.database.c_str(), &info) != 0) {
    return errno == ENOENT ? StorageFault::none : StorageFault::unreadable;
  }
  FileDescriptor fd(::open(place.database.c_str(), O_RDONLY | O_CLOEXEC));
  char first = 0;
  // Reading one byte tests access that stat does not. An empty file gives 0, which is no failure;
  // the contents are not judged here.
  if (fd.get() < 0 || ::pread(fd.get(), &first, 1, 0) < 0) return StorageFault::unreadable;
  return StorageFault::none;
}

}  // namespace murmurel
