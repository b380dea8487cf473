// The host's own command: writes a text into a file, replacing what it held.
#pragma once

#include <string>
#include <string_view>

#include "result.hpp"

namespace murmurel {

// "<strerror> (os error N)", the text of a failed system call.
std::string os_error_text(int error_number);

// Opens (creating with 0666 under the umask, truncating), writes every byte of
// `contents` and closes. A path holding NUL is refused before any system call.
Result<void> write_text_file(std::string_view path, std::string_view contents);

}  // namespace murmurel
