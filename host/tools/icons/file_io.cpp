/*
 * Reads a file whole into memory, and replaces one by way of a temporary file beside it, so the
 * old contents stay until the new ones are complete. A read or write interrupted by a signal is
 * tried again; other failures become a text with the path and the system's message.
 */
#include "file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace murmurel::icons {
namespace {

std::string system_error(const std::filesystem::path& path, int error_number) {
  return path.string() + ": " + std::strerror(error_number);
}

// 0 when every byte went out, else the error number.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    // A write that takes nothing sets no errno and would repeat without end, so it counts as an
    // I/O error.
    if (written == 0) return EIO;
    // A write may take only part: if 4 of 10 bytes went out, the next round sends the other 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(system_error(path, errno));
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      // Saved first, because close may change errno.
      const int error_number = errno;
      ::close(fd);
      return fail(system_error(path, error_number));
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return bytes;
}

Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path temporary = path;
  // The same folder keeps the rename within one file system, and the process number keeps two
  // processes apart.
  temporary += ".tmp" + std::to_string(::getpid());
  // O_EXCL: never write through a stale file or link of the same name.
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail(system_error(path, errno));
  int error_number = write_all(fd, bytes);
  // A full disk may only show at close on some file systems.
  if (::close(fd) != 0 && error_number == 0) error_number = errno;
  // Renames only after a complete write and close; an earlier error is kept as the one to report.
  if (error_number == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error_number = errno;
  if (error_number != 0) {
    ::unlink(temporary.c_str());
    return fail(system_error(path, error_number));
  }
  return {};
}

}  // namespace murmurel::icons
