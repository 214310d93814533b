// The whole of a regular file that may be no longer than its kind of file ever is: the
// configuration, a drop file, a poll file and its art, the poll's data files. What someone
// put in the file's place is never waited for (a FIFO, a device) and a file too long is never
// read further than its limit, so a planted file costs no more memory than a real one.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/status.h"

namespace electa::base {

// The system_error of a file longer than its limit: the system's own word for a file too
// large, so that a caller tells this refusal from the others by its number.
constexpr int kTooLong = EFBIG;

// The bytes of the regular file at `path`, when it holds no more than `largest`. It fails
// with "PATH: is a FIFO, not a regular file" and the like, "PATH: the system's text" (with its
// errno), or "PATH: is N bytes long, more than any WHAT (LARGEST at most)" (kTooLong), `what`
// naming the kind of file ("drop file").
Result<std::string> ReadWholeFile(const std::string& path, size_t largest, std::string_view what);

// The same for a file reached one folder at a time (OpenWalkedFile): another user's link on
// the way is refused too, as "LINK: is another user's symbolic link; it is not followed".
Result<std::string> ReadWholeWalkedFile(const std::string& path, size_t largest,
                                        std::string_view what);

// The same for a regular file already open on `fd`, which is left open; `path` names it.
Result<std::string> ReadWholeFile(int fd, const std::string& path, size_t largest,
                                  std::string_view what);
// The same where fstat(2) has just said the file is `length` bytes long (OpenRegularFile's).
Result<std::string> ReadWholeFile(int fd, size_t length, const std::string& path, size_t largest,
                                  std::string_view what);

}  // namespace electa::base
