// DOS's table of open files: handles from 5 up, each an open host file.
//
// Everything here works on host paths that the path map has already found; results are DOS
// error codes, 0 for success.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/regular_file.h"

namespace electa::platform {

enum class OpenMode;

// The DOS error for a host errno value.
int DosErrorFromErrno(int errno_value);

class DosFileTable {
 public:
  // Handles 0 to 4 are the standard devices; files start after them.
  static constexpr int kFirstHandle = 5;
  static constexpr int kMaxFiles = 20;

  DosFileTable() = default;
  ~DosFileTable();
  DosFileTable(const DosFileTable&) = delete;
  DosFileTable& operator=(const DosFileTable&) = delete;

  // The mode of a file the table creates, before the creation mask: never writable by others.
  static constexpr unsigned kNewFileMode = 0664;

  // Only a regular file opens: anything else is kAccessDenied with `not_regular` (when given)
  // saying what it is. The open never waits. `looked`: what the path's lookup just found
  // there (base::OpenRegularFile's).
  int Open(const std::string& host_path, OpenMode mode, int& handle,
           std::string* not_regular = nullptr, const base::LookedEntry* looked = nullptr);
  // The program's own lock file, open for reading and writing, never through a symbolic link.
  // A new one (and one of the program's user found so) gives nobody but its owner any right,
  // and its group reading and writing when `group_shares`: whoever may open it may write it,
  // so nobody who may only read the files it guards can take its lock.
  // Run as root, a lock of root's takes the owner and group of `owner` when given (the data
  // files'), so that the board's own user can still open it after a run as root.
  struct Owner {
    uint32_t uid, gid;
  };
  int OpenLock(const std::string& host_path, bool group_shares, int& handle,
               std::string* not_regular = nullptr, const Owner* owner = nullptr);
  // Which file an open handle is; zeros for a handle that is not open.
  base::FileIdentity Identity(int handle) const;
  // A descriptor of its own for the file an open handle is, -1 where none could be had. While
  // it is open the file cannot go away, so no file made later can take its identity (a file
  // system hands a freed inode number to the next new file); `LetGo` closes it.
  int KeepFile(int handle) const;
  static void LetGo(int kept);
  // The user who owns the file an open handle is; -1 (as unsigned) for none.
  uint32_t OwnerOf(int handle) const;
  int Read(int handle, void* buffer, size_t count, size_t& done);
  int Write(int handle, const void* data, size_t count, size_t& done);
  int Seek(int handle, int64_t offset, int whence, int64_t& position);
  int Size(int handle, int64_t& size);
  int Commit(int handle);
  int Truncate(int handle, int64_t size);
  // Never waits: a lock held elsewhere is kLockViolation.
  int Lock(int handle, bool exclusive);
  // A descriptor that becomes readable when the file of `handle` is closed by anyone on this
  // machine, as a door lets go of its lock, for the wait between tries of a lock held
  // elsewhere; -1 where the system gives none (the tries then follow their own interval).
  // Made at the first call and closed with the handle; each try of the lock takes in what
  // it has shown, so only a close after the try wakes the next wait.
  int CloseSignal(int handle);
  int Unlock(int handle);
  int Close(int handle);
  void CloseAll();
  bool IsOpen(int handle) const { return Find(handle) != nullptr; }

 private:
  // The first slot no file holds; kMaxFiles when every one is taken.
  int FreeSlot() const;
  struct OpenFile {
    int fd = -1;
    uint64_t device = 0;  // which file it is, for locks between handles
    uint64_t inode = 0;
    int lock = 0;           // 0, LOCK_SH or LOCK_EX as held through this handle
    int close_signal = -1;  // CloseSignal()'s descriptor, once asked for
  };

  OpenFile* Find(int handle);
  const OpenFile* Find(int handle) const;
  // Another handle of this table that holds a lock on the same file that `exclusive` would
  // conflict with. Locks are per open file, so waiting for it would wait forever.
  bool OwnLockConflicts(const OpenFile& file, bool exclusive) const;

  std::array<OpenFile, kMaxFiles> files_{};
};

}  // namespace electa::platform
