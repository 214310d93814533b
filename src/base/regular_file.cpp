#include "base/regular_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/folder_walk.h"

namespace electa::base {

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
                    FileIdentity* identity, const LookedEntry* looked, struct stat* opened) {
  return OpenRegularFileAt(AT_FDCWD, path, flags, mode, kind, identity, looked, opened);
}

int OpenRegularFileAt(int folder, const std::string& path, int flags, mode_t mode,
                      std::string* kind, FileIdentity* identity, const LookedEntry* looked,
                      struct stat* opened) {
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
  if (looked && looked->known && !S_ISLNK(looked->mode)) {
    // What is no link is the same whether links are followed or not.
    if (!S_ISREG(looked->mode)) return not_regular(looked->mode);
  } else if (look(st)) {
    if (S_ISLNK(st.st_mode)) {
      errno = ELOOP;
      return -1;
    }
    if (!S_ISREG(st.st_mode)) return not_regular(st.st_mode);
  }
  const int open_flags = flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd;
  do {
    fd = openat(folder, path.c_str(), open_flags, mode);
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
  if (opened) *opened = st;
  // A regular file never waits anyway; the flag goes so that nothing later sees it. The
  // status flags are those the open was given (F_SETFL changes none but the few it may).
  fcntl(fd, F_SETFL, open_flags & ~O_NONBLOCK);
  return fd;
}

int OpenWalkedFile(const std::string& path, int flags, mode_t mode, std::string* kind,
                   FileIdentity* identity, std::string* refused_link, struct stat* opened) {
  WalkedPath walked;
  if (const int e = walked.Walk(path, (flags & O_NOFOLLOW) == 0)) {
    if (refused_link) *refused_link = walked.refused_link();
    errno = e;
    return -1;
  }
  // The walk followed what links it may; what is at the name now is not followed.
  return OpenRegularFileAt(walked.folder(), walked.name(), flags | O_NOFOLLOW, mode, kind, identity,
                           nullptr, opened);
}

bool LinkOfAnotherUser(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid != geteuid() &&
         st.st_uid != 0;
}

bool LinkOfAnotherUser(const LookedEntry& looked) {
  return looked.known && S_ISLNK(looked.mode) && !TrustedOwner(looked.owner);
}

LookedEntry LookedAt(const struct stat& st) {
  return {true, st.st_mode, st.st_uid, st.st_size, st.st_mtime};
}

LookedEntry LookAt(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return {};
  return LookedAt(st);
}

std::string NotRegularFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  return path + ": is " + FileKindName(st.st_mode) + ", not a regular file";
}

}  // namespace electa::base
