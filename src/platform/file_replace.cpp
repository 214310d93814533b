#include "platform/file_replace.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace electa::platform {
namespace {

// Writes everything at `offset`; errno on a failure (ENOSPC for a disk that took less).
int WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += size_t(n);
  }
  return 0;
}

// Asks the file system for room for `size` bytes without changing the file, so that a full
// disk is found before anything is overwritten. A file system that cannot say is let be.
int ReserveRoom(int fd, size_t size) {
  if (size == 0) return 0;
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0) return 0;
  return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? errno : 0;
}

// Devices and some file systems cannot be synced; there is nothing of theirs to lose.
int Sync(int fd) {
  if (fsync(fd) == 0 || errno == EINVAL || errno == EROFS) return 0;
  return errno;
}

int WriteWhole(int fd, std::string_view contents) {
  if (const int e = ReserveRoom(fd, contents.size())) return e;
  if (const int e = WriteAllAt(fd, contents, 0)) return e;
  if (ftruncate(fd, off_t(contents.size())) != 0) return errno;
  return Sync(fd);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file's mode before the creation mask: never writable by others.
constexpr mode_t kNewFileMode = 0664;

// The process's file creation mask, which a new file's mode obeys.
mode_t CreationMask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Refusals that a rewrite in place may get round: the folder's, not the file's.
bool FolderRefused(int e) {
  return e == EACCES || e == EPERM || e == EROFS;
}

// A rename the folders' layout refuses: another file system, a file mounted on its own, a
// sticky folder, a folder the program may not write.
bool RenameRefused(int e) {
  return e == EXDEV || e == EBUSY || FolderRefused(e);
}

}  // namespace

int MayWrite(const std::string& host_path) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if ((st.st_mode & 0222) == 0) return EACCES;
  if (faccessat(AT_FDCWD, host_path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

int MayWriteFolder(const std::string& host_folder) {
  if (faccessat(AT_FDCWD, host_folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

FileReplacement::~FileReplacement() {
  Drop();
}

int FileReplacement::Prepare(const std::string& host_path, std::string_view contents) {
  Drop();
  contents_ = std::string(contents);
  struct stat st;
  bool exists = false;
  if (lstat(host_path.c_str(), &st) == 0) {
    // The file the path finally names, through any links.
    char resolved[PATH_MAX];
    if (realpath(host_path.c_str(), resolved) == nullptr) return errno;
    target_ = resolved;
    if (stat(target_.c_str(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (const int e = MayWrite(target_)) return e;
    exists = true;
  } else if (errno == ENOENT) {
    target_ = host_path;
  } else {
    return errno;
  }
  // Other names of the file would keep the old contents after a rename.
  const bool shared = exists && st.st_nlink > 1;
  const int e = shared ? EPERM : PrepareScratch(exists, st.st_uid, st.st_gid, st.st_mode);
  if (e == 0) {
    prepared_ = true;
    return 0;
  }
  if (!exists || !FolderRefused(e)) {
    Drop();
    return e;
  }
  // In place: the room is asked for now, so a full disk is found before the file is touched.
  in_place_fd_ = base::OpenRegularFile(target_, O_WRONLY);
  if (in_place_fd_ < 0) {
    const int open_error = errno == 0 ? EINVAL : errno;
    Drop();
    return open_error;
  }
  if (const int room = ReserveRoom(in_place_fd_, contents_.size())) {
    Drop();
    return room;
  }
  prepared_ = true;
  return 0;
}

int FileReplacement::PrepareScratch(bool target_exists, uid_t uid, gid_t gid, mode_t mode) {
  std::string name = FolderOf(target_) + "/." + NameOf(target_) + ".XXXXXX";
  // Created exclusively: an entry of that name, a link included, makes it pick another.
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  scratch_ = name;
  int e = 0;
  if (target_exists) {
    if ((uid != geteuid() || gid != getegid()) && fchown(fd, uid, gid) != 0) e = EPERM;
    if (e == 0 && fchmod(fd, mode & 07777) != 0) e = errno;
  } else if (fchmod(fd, kNewFileMode & ~CreationMask()) != 0) {
    e = errno;
  }
  if (e == 0) e = WriteAllAt(fd, contents_, 0);
  if (e == 0) e = Sync(fd);
  close(fd);
  if (e != 0) {
    unlink(scratch_.c_str());
    scratch_.clear();
  }
  return e;
}

int FileReplacement::RewriteTarget() {
  if (in_place_fd_ < 0) {
    in_place_fd_ = base::OpenRegularFile(target_, O_WRONLY);
    if (in_place_fd_ < 0) return errno == 0 ? EINVAL : errno;
  }
  const int e = WriteWhole(in_place_fd_, contents_);
  close(in_place_fd_);
  in_place_fd_ = -1;
  return e;
}

int FileReplacement::Put() {
  if (!prepared_) return EINVAL;
  int e = 0;
  if (scratch_.empty()) {
    e = RewriteTarget();
  } else if (rename(scratch_.c_str(), target_.c_str()) == 0) {
    scratch_.clear();
    // The new entry reaches the disk with the folder.
    const int folder = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      fsync(folder);
      close(folder);
    }
  } else {
    e = errno;
    struct stat st;
    if (RenameRefused(e) && stat(target_.c_str(), &st) == 0) e = RewriteTarget();
  }
  Drop();
  return e;
}

void FileReplacement::Drop() {
  if (!scratch_.empty()) unlink(scratch_.c_str());
  scratch_.clear();
  if (in_place_fd_ >= 0) close(in_place_fd_);
  in_place_fd_ = -1;
  contents_.clear();
  prepared_ = false;
}

int RewriteInPlace(const std::string& host_path, std::string_view contents,
                   const base::FileIdentity* expected, std::string* not_regular) {
  if (const int e = MayWrite(host_path)) return e;
  std::string kind;
  base::FileIdentity identity;
  const int fd = base::OpenRegularFile(host_path, O_WRONLY, 0, &kind, &identity);
  if (fd < 0 && !kind.empty()) {
    if (not_regular) *not_regular = kind;
    return EINVAL;
  }
  if (fd < 0) return errno;
  // Checked on the descriptor that is written, so nothing can be swapped in between.
  if (expected && identity != *expected) {
    close(fd);
    return kNotTheSameFile;
  }
  const int e = WriteWhole(fd, contents);
  close(fd);
  return e;
}

}  // namespace electa::platform
