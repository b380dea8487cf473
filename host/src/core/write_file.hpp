// The host's own command: writes a text into a file, replacing what it held.
#pragma once

#include <string>
#include <string_view>

#include "result.hpp"

namespace murmurel {

// "<strerror> (os error N)", the text of a failed system call.
std::string os_error_text(int error_number);

// Writes every byte of `contents` to `path`. An existing regular file with one
// link is replaced whole: the text goes to a temporary file beside it, which
// is flushed to the disk and renamed over the target with the target's
// permissions, so a failed write leaves the old file as it was. Any other
// target (a new file, a symbolic link, a device, a FIFO, a file with several
// links, or a folder that takes no new file) is opened in place (creating
// with 0666 under the umask, truncating). A path holding NUL is refused
// before any system call.
Result<void> write_text_file(std::string_view path, std::string_view contents);

}  // namespace murmurel
