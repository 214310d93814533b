#include "base/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/folder_walk.h"
#include "base/regular_file.h"

namespace electa::base {
namespace {

Error TooLong(const std::string& path, size_t length, size_t largest, std::string_view what) {
  return Error{path + ": is " + std::to_string(length) + " bytes long, more than any " +
                   std::string(what) + " (" + std::to_string(largest) + " at most)",
               kTooLong};
}

// The bytes of the file open on `fd`, whose length fstat(2) said was `length`.
Result<std::string> ReadFrom(int fd, const std::string& path, size_t length, size_t largest,
                             std::string_view what) {
  if (length > largest) return TooLong(path, length, largest, what);
  // In small pieces, up to one byte past the limit for a file that grows meanwhile: a buffer
  // as large as the limit would stay in the door's memory for the whole call, for files of a
  // few hundred bytes.
  std::string bytes;
  char piece[4096];
  while (bytes.size() <= largest) {
    const ssize_t n = read(fd, piece, std::min(sizeof piece, largest + 1 - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int cause = errno;
      return SystemError(path, cause);
    }
    if (n == 0) break;
    bytes.append(piece, size_t(n));
  }
  if (bytes.size() > largest) return TooLong(path, bytes.size(), largest, what);
  return bytes;
}

// The whole file once opened on `fd` (-1 when it could not be, with `kind` or errno saying
// why; `opened` what the open's fstat(2) said of it), closed again.
Result<std::string> ReadOpened(int fd, const struct stat& opened, const std::string& path,
                               const std::string& kind, size_t largest, std::string_view what) {
  if (fd < 0) {
    const int cause = errno;
    if (!kind.empty()) return Error{path + ": is " + kind + ", not a regular file"};
    return SystemError(path, cause);
  }
  Result<std::string> bytes = ReadFrom(fd, path, size_t(opened.st_size), largest, what);
  close(fd);
  return bytes;
}

}  // namespace

Result<std::string> ReadWholeFile(const std::string& path, size_t largest, std::string_view what) {
  std::string kind;
  struct stat opened {};
  const int fd = OpenRegularFile(path, O_RDONLY, 0, &kind, nullptr, nullptr, &opened);
  return ReadOpened(fd, opened, path, kind, largest, what);
}

Result<std::string> ReadWholeWalkedFile(const std::string& path, size_t largest,
                                        std::string_view what) {
  std::string kind, refused_link;
  struct stat opened {};
  const int fd = OpenWalkedFile(path, O_RDONLY, 0, &kind, nullptr, &refused_link, &opened);
  if (fd < 0 && !refused_link.empty()) return Error{RefusedLinkText(refused_link), errno};
  return ReadOpened(fd, opened, path, kind, largest, what);
}

Result<std::string> ReadWholeFile(int fd, const std::string& path, size_t largest,
                                  std::string_view what) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int cause = errno;
    return SystemError(path, cause);
  }
  return ReadFrom(fd, path, size_t(st.st_size), largest, what);
}

Result<std::string> ReadWholeFile(int fd, size_t length, const std::string& path, size_t largest,
                                  std::string_view what) {
  return ReadFrom(fd, path, length, largest, what);
}

}  // namespace electa::base
