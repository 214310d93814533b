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

// The whole file once opened on `fd` (-1 when it could not be, with `kind` or errno saying
// why), closed again.
Result<std::string> ReadOpened(int fd, const std::string& path, const std::string& kind,
                               size_t largest, std::string_view what) {
  if (fd < 0) {
    const int cause = errno;
    if (!kind.empty()) return Error{path + ": is " + kind + ", not a regular file"};
    return SystemError(path, cause);
  }
  Result<std::string> bytes = ReadWholeFile(fd, path, largest, what);
  close(fd);
  return bytes;
}

}  // namespace

Result<std::string> ReadWholeFile(const std::string& path, size_t largest, std::string_view what) {
  std::string kind;
  const int fd = OpenRegularFile(path, O_RDONLY, 0, &kind);
  return ReadOpened(fd, path, kind, largest, what);
}

Result<std::string> ReadWholeWalkedFile(const std::string& path, size_t largest,
                                        std::string_view what) {
  std::string kind, refused_link;
  const int fd = OpenWalkedFile(path, O_RDONLY, 0, &kind, nullptr, &refused_link);
  if (fd < 0 && !refused_link.empty()) return Error{RefusedLinkText(refused_link), errno};
  return ReadOpened(fd, path, kind, largest, what);
}

Result<std::string> ReadWholeFile(int fd, const std::string& path, size_t largest,
                                  std::string_view what) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int cause = errno;
    return SystemError(path, cause);
  }
  if (size_t(st.st_size) > largest) return TooLong(path, size_t(st.st_size), largest, what);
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

}  // namespace electa::base
