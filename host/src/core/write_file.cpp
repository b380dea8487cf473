#include "write_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace murmurel {
namespace {

// Larger single writes are split; some systems reject counts above INT_MAX.
constexpr size_t kMaxWriteChunk = 2147483647;

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t chunk = std::min(bytes.size(), kMaxWriteChunk);
    const ssize_t written = ::write(fd, bytes.data(), chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (written == 0) return fail("failed to write whole buffer");
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

Result<void> write_in_place(const std::string& path, std::string_view contents) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(os_error_text(errno));
  Result<void> written = write_all(fd, contents);
  ::close(fd);  // its outcome is deliberately not looked at
  return written;
}

// The temporary file is written whole and flushed before it takes the
// target's name, so the target holds either its old bytes or all the new ones.
Result<void> replace_regular_file(const std::string& path, const struct stat& target,
                                  std::string_view contents, bool& no_temporary) {
  const std::filesystem::path target_path(path);
  const std::filesystem::path folder =
      target_path.has_parent_path() ? target_path.parent_path() : std::filesystem::path(".");
  std::string temporary = (folder / ("." + target_path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    // A folder that takes no new file may still hold a writable target.
    no_temporary = errno == EACCES || errno == EPERM;
    return fail(os_error_text(errno));
  }
  Result<void> written = write_all(fd, contents);
  if (written && ::fchmod(fd, target.st_mode & 07777) != 0) written = fail(os_error_text(errno));
  // Root keeps the owner of a file it replaces; others cannot change it and need not.
  if (written && ::geteuid() == 0) (void)!::fchown(fd, target.st_uid, target.st_gid);
  if (written && ::fsync(fd) != 0) written = fail(os_error_text(errno));
  if (::close(fd) != 0 && written) written = fail(os_error_text(errno));
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = fail(os_error_text(errno));
  }
  if (!written) ::unlink(temporary.c_str());
  return written;
}

}  // namespace

std::string os_error_text(int error_number) {
  char buffer[256] = {};
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

Result<void> write_text_file(std::string_view path, std::string_view contents) {
  if (path.find('\0') != std::string_view::npos) {
    return fail("file name contained an unexpected NUL byte");
  }
  const std::string c_path(path);
  struct stat target {};
  if (::lstat(c_path.c_str(), &target) == 0 && S_ISREG(target.st_mode) && target.st_nlink == 1) {
    bool no_temporary = false;
    Result<void> replaced = replace_regular_file(c_path, target, contents, no_temporary);
    if (replaced || !no_temporary) return replaced;
  }
  return write_in_place(c_path, contents);
}

}  // namespace murmurel
