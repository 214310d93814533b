#include "platform/file_replace.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/folder_walk.h"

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

namespace {

// The scratch files being written, for a signal that ends the program before they are put
// in place or dropped: RemoveScratchFiles() runs in its handler, so what it needs is kept
// in plain memory, set before the file exists and cleared after it is gone.
struct ScratchSlot {
  volatile sig_atomic_t used = 0;
  int folder = -1;
  char name[NAME_MAX + 1] = {};
};
ScratchSlot scratch_slots[4];

ScratchSlot* HoldScratch(int folder, const std::string& name) {
  for (ScratchSlot& slot : scratch_slots) {
    if (slot.used || name.size() > NAME_MAX) continue;
    slot.folder = folder;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.used = 1;
    return &slot;
  }
  return nullptr;
}

void LetGo(void* slot) {
  if (slot) static_cast<ScratchSlot*>(slot)->used = 0;
}

// A new scratch name beside `name`: a dot, the name, a dot and six random letters.
std::string ScratchName(const std::string& name) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6];
  if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
    const uint64_t t = uint64_t(time(nullptr)) ^ (uint64_t(getpid()) << 20) ^ uint64_t(clock());
    for (size_t i = 0; i < sizeof random; ++i)
      random[i] = uint8_t(t >> (8 * i));
  }
  std::string scratch = "." + name + ".";
  for (unsigned char r : random)
    scratch += kLetters[r % (sizeof kLetters - 1)];
  return scratch;
}

}  // namespace

void RemoveScratchFiles() {
  for (ScratchSlot& slot : scratch_slots) {
    if (slot.used) unlinkat(slot.folder, slot.name, 0);
  }
}

int FileReplacement::Prepare(const std::string& host_path, std::string_view contents,
                             const ForeignOwner* foreign) {
  Drop();
  refusal_.clear();
  foreign_.reset();
  if (foreign) foreign_ = *foreign;
  contents_ = std::string(contents);
  // The folder is reached one folder at a time, never through another user's link, and
  // kept open: the scratch file, the rename and a rewrite in place all happen in it, so
  // nothing renamed or linked in place of a folder on the way meanwhile is followed.
  WalkedPath walked;
  if (const int e = walked.Walk(host_path, true)) {
    if (!walked.refused_link().empty()) refusal_ = RefusedLinkText(walked.refused_link());
    return e;
  }
  target_ = walked.path();
  name_ = walked.name();
  folder_ = walked.ReleaseFolder();
  struct stat st;
  bool exists = false;
  if (fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // The walk followed every link the program may follow: one here was put there since.
    if (S_ISLNK(st.st_mode)) {
      Drop();
      return ELOOP;
    }
    if (!S_ISREG(st.st_mode)) {
      Drop();
      return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    if (foreign_ && !TrustedOwner(st.st_uid, foreign_->also_trusted)) {
      refusal_ = target_ + ": belongs to another user (uid " + std::to_string(st.st_uid) +
                 "); it is not used";
      Drop();
      return EACCES;
    }
    int e = (st.st_mode & 0222) == 0 ? EACCES : 0;
    if (e == 0 && faccessat(folder_, name_.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
      e = errno;
    if (e != 0) {
      Drop();
      return e;
    }
    exists = true;
  } else if (errno != ENOENT) {
    const int e = errno;
    Drop();
    return e;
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
  in_place_fd_ = OpenInPlace();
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

int FileReplacement::OpenInPlace() {
  const int fd = OpenRegularFileAt(folder_, name_, O_WRONLY | O_NOFOLLOW);
  if (fd < 0 || !foreign_.has_value()) return fd;
  // Checked again on the descriptor that is written: the file may have been swapped since.
  struct stat st;
  if (fstat(fd, &st) != 0 || !TrustedOwner(st.st_uid, foreign_->also_trusted)) {
    close(fd);
    refusal_ = target_ + ": belongs to another user (uid " + std::to_string(st.st_uid) +
               "); it is not used";
    errno = EACCES;
    return -1;
  }
  return fd;
}

int FileReplacement::PrepareScratch(bool target_exists, uid_t uid, gid_t gid, mode_t mode) {
  // Created exclusively, never through a link: an entry of that name makes it pick another.
  int fd = -1;
  std::string name;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    name = ScratchName(name_);
    slot_ = HoldScratch(folder_, name);
    fd = openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int e = errno;
      LetGo(slot_);
      slot_ = nullptr;
      if (e != EEXIST) return e;
    }
  }
  if (fd < 0) return EEXIST;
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
  if (e != 0) RemoveScratch();
  return e;
}

void FileReplacement::RemoveScratch() {
  if (!scratch_.empty()) unlinkat(folder_, scratch_.c_str(), 0);
  scratch_.clear();
  LetGo(slot_);
  slot_ = nullptr;
}

int FileReplacement::RewriteTarget() {
  if (in_place_fd_ < 0) {
    in_place_fd_ = OpenInPlace();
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
  } else if (renameat(folder_, scratch_.c_str(), folder_, name_.c_str()) == 0) {
    scratch_.clear();
    LetGo(slot_);
    slot_ = nullptr;
    // The new entry reaches the disk with the folder.
    const int folder = openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      fsync(folder);
      close(folder);
    }
  } else {
    e = errno;
    struct stat st;
    if (RenameRefused(e) && fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      e = RewriteTarget();
  }
  Drop();
  return e;
}

void FileReplacement::Drop() {
  RemoveScratch();
  if (in_place_fd_ >= 0) close(in_place_fd_);
  in_place_fd_ = -1;
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
  contents_.clear();
  prepared_ = false;
}

int RewriteInPlace(const std::string& host_path, std::string_view contents,
                   const FileIdentity* expected, std::string* not_regular) {
  if (const int e = MayWrite(host_path)) return e;
  std::string kind;
  FileIdentity identity;
  const int fd = OpenRegularFile(host_path, O_WRONLY, 0, &kind, &identity);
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
