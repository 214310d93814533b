#include "platform/regular_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder_walk.h"

namespace electa::platform {

std::string FileKindName(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return "a regular file";
    case S_IFDIR:
      return "a folder";
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFSOCK:
      return "a socket";
    case S_IFLNK:
      return "a symbolic link";
    default:
      return "not a file";
  }
}

int OpenRegularFile(const std::string& path, int flags, mode_t mode, std::string* kind,
                    FileIdentity* identity) {
  return OpenRegularFileAt(AT_FDCWD, path, flags, mode, kind, identity);
}

int OpenRegularFileAt(int folder, const std::string& path, int flags, mode_t mode,
                      std::string* kind, FileIdentity* identity) {
  auto not_regular = [&](mode_t what) {
    if (kind) *kind = FileKindName(what);
    errno = 0;
    return -1;
  };
  // Looked at first, so that a device is not even opened; the descriptor is looked at again
  // for what may have been put there in between.
  // With O_NOFOLLOW a link at the last component is what is there, and is refused as open
  // refuses it.
  const bool follow = (flags & O_NOFOLLOW) == 0;
  auto look = [&](struct stat& st) {
    return fstatat(folder, path.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
  };
  struct stat st;
  if (look(st) && S_ISLNK(st.st_mode)) {
    errno = ELOOP;
    return -1;
  }
  if (look(st) && !S_ISREG(st.st_mode)) return not_regular(st.st_mode);
  int fd;
  do {
    fd = openat(folder, path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A FIFO opened for writing with nobody reading it, or a socket, says ENXIO.
    const int open_errno = errno;
    if (open_errno != ELOOP && look(st) && !S_ISREG(st.st_mode)) return not_regular(st.st_mode);
    errno = open_errno;
    return -1;
  }
  if (fstat(fd, &st) != 0) {
    const int stat_errno = errno;
    close(fd);
    errno = stat_errno;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return not_regular(st.st_mode);
  }
  if (identity) *identity = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
  // A regular file never waits anyway; the flag goes so that nothing later sees it.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int OpenWalkedFile(const std::string& path, int flags, mode_t mode, std::string* kind,
                   FileIdentity* identity, std::string* refused_link) {
  WalkedPath walked;
  if (const int e = walked.Walk(path, (flags & O_NOFOLLOW) == 0)) {
    if (refused_link) *refused_link = walked.refused_link();
    errno = e;
    return -1;
  }
  // The walk followed what links it may; what is at the name now is not followed.
  return OpenRegularFileAt(walked.folder(), walked.name(), flags | O_NOFOLLOW, mode, kind,
                           identity);
}

bool LinkOfAnotherUser(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid != geteuid() &&
         st.st_uid != 0;
}

std::string NotRegularFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  return path + ": is " + FileKindName(st.st_mode) + ", not a regular file";
}

}  // namespace electa::platform
