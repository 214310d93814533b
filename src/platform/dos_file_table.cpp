#include "platform/dos_file_table.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/regular_file.h"
#include "platform/dos.h"

namespace electa::platform {
namespace {

// Must list the same values that DosErrorFromErrno maps to kDiskFull; one missing here would make
// Write return an error where DOS expects a short count.
bool DiskFullErrno(int e) {
  return e == ENOSPC || e == EFBIG || e == EDQUOT;
}

int OpenFlags(OpenMode mode) {
  // Close-on-exec (OpenRegularFile's) keeps the door's files out of the sysop's shell and
  // anything it starts.
  constexpr int kCommon = 0;
  switch (mode) {
    case OpenMode::kRead:
      return kCommon | O_RDONLY;
    case OpenMode::kWrite:
      return kCommon | O_WRONLY | O_CREAT | O_TRUNC;
    case OpenMode::kAppend:
      return kCommon | O_WRONLY | O_CREAT | O_APPEND;
    case OpenMode::kReadWrite:
      return kCommon | O_RDWR | O_CREAT;
  }
  return kCommon | O_RDONLY;
}

}  // namespace

// Several errno values share one DOS code, so the way back is ambiguous; EROFS, for one, becomes
// kAccessDenied and not kWriteProtected. Failed in dos.cpp compares codes through this mapping, so
// changing a case also changes which reasons it keeps.
int DosErrorFromErrno(int errno_value) {
  switch (errno_value) {
    case 0:
      return dos_error::kNone;
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ENOTEMPTY:
    case EEXIST:
      return dos_error::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case EBADF:
      return dos_error::kInvalidHandle;
    case ETXTBSY:
    case EBUSY:
      return dos_error::kSharingViolation;
    case EWOULDBLOCK:
    case EDEADLK:
    case ENOLCK:
      return dos_error::kLockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dos_error::kDiskFull;
    case EXDEV:
      return dos_error::kNotSameDevice;
    default:
      return dos_error::kGeneralFailure;
  }
}

DosFileTable::~DosFileTable() {
  CloseAll();
}

DosFileTable::OpenFile* DosFileTable::Find(int handle) {
  // Handle 5 is slot 0 and handle 24 is slot 19. Handles 4 and 25 give -1 and 20, both outside the
  // table.
  const int index = handle - kFirstHandle;
  if (index < 0 || index >= kMaxFiles || files_[index].fd < 0) return nullptr;
  return &files_[index];
}

const DosFileTable::OpenFile* DosFileTable::Find(int handle) const {
  return const_cast<DosFileTable*>(this)->Find(handle);
}

int DosFileTable::FreeSlot() const {
  int index = 0;
  while (index < kMaxFiles && files_[index].fd >= 0)
    ++index;
  return index;
}

int DosFileTable::Open(const std::string& host_path, OpenMode mode, int& handle,
                       std::string* not_regular, const base::LookedEntry* looked) {
  const int index = FreeSlot();
  if (index == kMaxFiles) return dos_error::kTooManyOpenFiles;

  // A new file is never writable by others, whatever the creation mask lets through.
  std::string kind;
  base::FileIdentity identity;
  const int fd =
      base::OpenRegularFile(host_path, OpenFlags(mode), kNewFileMode, &kind, &identity, looked);
  if (fd < 0 && !kind.empty()) {
    // A folder, a FIFO or a device opens on the host but is no file to DOS.
    if (not_regular) *not_regular = kind;
    errno = kind == "a folder" ? EISDIR : EACCES;
    return dos_error::kAccessDenied;
  }
  if (fd < 0) return DosErrorFromErrno(errno);
  files_[index] = {fd, identity.device, identity.inode, 0};
  handle = kFirstHandle + index;
  return dos_error::kNone;
}

int DosFileTable::OpenLock(const std::string& host_path, bool group_shares, int& handle,
                           std::string* not_regular, const Owner* owner) {
  const int index = FreeSlot();
  if (index == kMaxFiles) return dos_error::kTooManyOpenFiles;
  std::string kind;
  base::FileIdentity identity;
  constexpr int kFlags = O_RDWR | O_CREAT | O_NOFOLLOW;
  const int fd = base::OpenRegularFile(host_path, kFlags, 0600, &kind, &identity);
  if (fd < 0 && !kind.empty()) {
    if (not_regular) *not_regular = kind;
    errno = EACCES;
    return dos_error::kAccessDenied;
  }
  if (fd < 0) return DosErrorFromErrno(errno);
  // Nothing for others; the group reads and writes it or neither. Rights its group has are
  // never taken away: the sysop may have given them.
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_uid == geteuid()) {
    mode_t wanted = (st.st_mode & 0660) | 0600;
    if ((wanted & 0060) != 0060) wanted = 0600 | (group_shares ? 0060 : 0);
    if ((st.st_mode & 07777) != wanted) fchmod(fd, wanted);
    if (owner && st.st_uid == 0 && owner->uid != 0 && fchown(fd, owner->uid, owner->gid) != 0) {
      // Root's lock stays root's: only root's nodes can take it then, which the vote says.
    }
  }
  files_[index] = {fd, identity.device, identity.inode, 0};
  handle = kFirstHandle + index;
  return dos_error::kNone;
}

uint32_t DosFileTable::OwnerOf(int handle) const {
  const OpenFile* file = Find(handle);
  struct stat st;
  if (!file || fstat(file->fd, &st) != 0) return uint32_t(-1);
  return uint32_t(st.st_uid);
}

int DosFileTable::KeepFile(int handle) const {
  const OpenFile* file = Find(handle);
  return file ? fcntl(file->fd, F_DUPFD_CLOEXEC, 0) : -1;
}

void DosFileTable::LetGo(int kept) {
  if (kept >= 0) close(kept);
}

base::FileIdentity DosFileTable::Identity(int handle) const {
  const OpenFile* file = Find(handle);
  return file ? base::FileIdentity{file->device, file->inode} : base::FileIdentity{};
}

int DosFileTable::Read(int handle, void* buffer, size_t count, size_t& done) {
  done = 0;
  OpenFile* file = Find(handle);
  if (!file) return dos_error::kInvalidHandle;
  char* out = static_cast<char*>(buffer);
  // The host may deliver less than asked before the end, so reading goes on until the buffer is
  // full or nothing is left. With 60 bytes left and 100 asked, the first read gives 60, the next
  // 0, and the result is kNone with done at 60.
  while (done < count) {
    const ssize_t n = read(file->fd, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A handle open only for writing is valid but may not be read.
    if (n < 0) return errno == EBADF ? dos_error::kAccessDenied : DosErrorFromErrno(errno);
    if (n == 0) break;
    done += size_t(n);
  }
  return dos_error::kNone;
}

int DosFileTable::Write(int handle, const void* data, size_t count, size_t& done) {
  done = 0;
  OpenFile* file = Find(handle);
  if (!file) return dos_error::kInvalidHandle;
  const char* in = static_cast<const char*>(data);
  // With room for 60 of 100 bytes, the first write takes 60, the second fails with ENOSPC, and the
  // caller sees kNone with done at 60. A count of 0 never enters the loop and leaves the length
  // alone; Truncate changes that.
  while (done < count) {
    const ssize_t n = write(file->fd, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // DOS reports a full disk as a short count, not as an error.
    if (n < 0 && DiskFullErrno(errno)) break;
    if (n < 0) return errno == EBADF ? dos_error::kAccessDenied : DosErrorFromErrno(errno);
    // Without progress the loop would never end, so this too becomes a short count.
    if (n == 0) break;
    done += size_t(n);
  }
  return dos_error::kNone;
}

int DosFileTable::Seek(int handle, int64_t offset, int whence, int64_t& position) {
  OpenFile* file = Find(handle);
  if (!file) return dos_error::kInvalidHandle;
  static constexpr int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // Guards the index into kWhence.
  if (whence < 0 || whence > 2) return dos_error::kInvalidFunction;
  const off_t at = lseek(file->fd, off_t(offset), kWhence[whence]);
  // EINVAL here means a place before the start of the file. A place past the end is allowed, and
  // on failure the caller's position is left untouched.
  if (at < 0) return errno == EINVAL ? dos_error::kInvalidFunction : DosErrorFromErrno(errno);
  position = at;
  return dos_error::kNone;
}

int DosFileTable::Size(int handle, int64_t& size) {
  OpenFile* file = Find(handle);
  if (!file) return dos_error::kInvalidHandle;
  struct stat st;
  if (fstat(file->fd, &st) != 0) return DosErrorFromErrno(errno);
  size = st.st_size;
  return dos_error::kNone;
}

int DosFileTable::Commit(int handle) {
  OpenFile* file = Find(handle);
  if (!file) return dos_error::kInvalidHandle;
  // Devices and pipes cannot be synced; there is nothing of theirs to lose.
  if (fsync(file->fd) != 0 && errno != EINVAL && errno != EROFS) return DosErrorFromErrno(errno);
  return dos_error::kNone;
}

bool DosFileTable::OwnLockConflicts(const OpenFile& file, bool exclusive) const {
  for (const OpenFile& other : files_) {
    if (&other == &file || other.fd < 0 || other.lock == 0) continue;
    // Inode numbers are unique only within one device, so both must agree.
    if (other.device != file.device || other.inode != file.inode) continue;
    // Shared locks go together: a shared request conflicts only with an exclusive lock, an
    // exclusive request with either kind. The handle's own lock was skipped above, so it can
    // change from one kind to the other.
    if (exclusive || other.lock == LOCK_EX) return true;
  }
  return false;
}

int DosFileTable::Lock(int handle, bool exclusive) {
  OpenFile* file = Find(handle);
  if (!file) return dos_error::kInvalidHandle;
  if (OwnLockConflicts(*file, exclusive)) return dos_error::kLockViolation;
  if (file->close_signal >= 0) {
    alignas(inotify_event) char events[4096];
    while (read(file->close_signal, events, sizeof events) > 0) {
    }
  }
  const int operation = exclusive ? LOCK_EX : LOCK_SH;
  // Never waits inside the call: a process that holds the file for ever (stopped, or not a
  // door at all) would hang the program where nothing else can run. The caller retries.
  int result;
  do {
    result = flock(file->fd, operation | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return DosErrorFromErrno(errno);
  file->lock = operation;
  return dos_error::kNone;
}

int DosFileTable::CloseSignal(int handle) {
  OpenFile* file = Find(handle);
  if (!file) return -1;
  if (file->close_signal >= 0) return file->close_signal;
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) return -1;
  // The open file itself, by its descriptor: the name may have been replaced since.
  const std::string self = "/proc/self/fd/" + std::to_string(file->fd);
  if (inotify_add_watch(watch, self.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
    close(watch);
    return -1;
  }
  file->close_signal = watch;
  return watch;
}

int DosFileTable::Truncate(int handle, int64_t size) {
  OpenFile* file = Find(handle);
  if (!file) return dos_error::kInvalidHandle;
  if (size < 0) return dos_error::kInvalidFunction;
  int result;
  do {
    result = ftruncate(file->fd, off_t(size));
  } while (result != 0 && errno == EINTR);
  // The host answers EINVAL for a descriptor not open for writing, which to DOS is access denied.
  // Growing a file fills the new part with zeros, and the position does not move.
  if (result != 0) return errno == EINVAL ? dos_error::kAccessDenied : DosErrorFromErrno(errno);
  return dos_error::kNone;
}

int DosFileTable::Unlock(int handle) {
  OpenFile* file = Find(handle);
  if (!file) return dos_error::kInvalidHandle;
  // The host would accept unlocking a file that is not locked, so the missing lock has to be
  // noticed here.
  if (file->lock == 0) return dos_error::kLockViolation;
  if (flock(file->fd, LOCK_UN) != 0) return DosErrorFromErrno(errno);
  file->lock = 0;
  return dos_error::kNone;
}

int DosFileTable::Close(int handle) {
  OpenFile* file = Find(handle);
  if (!file) return dos_error::kInvalidHandle;
  // The close itself gives up the lock.
  const int result = close(file->fd);
  if (file->close_signal >= 0) close(file->close_signal);
  *file = OpenFile();
  // An error at close (a delayed write failing) is the disk filling up.
  if (result != 0 && errno != EINTR) return DosErrorFromErrno(errno);
  return dos_error::kNone;
}

// Errors from the single closes are dropped. Calling it again finds no open slots, so the
// destructor can follow an explicit call.
void DosFileTable::CloseAll() {
  for (int i = 0; i < kMaxFiles; ++i) {
    if (files_[i].fd >= 0) Close(kFirstHandle + i);
  }
}

}  // namespace electa::platform
