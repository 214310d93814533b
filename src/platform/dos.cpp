/*
 * Carries out a DOS program's file calls on the host's files and answers in DOS error codes,
 * keeping a host path and reason in last_failure_ when a failure is recorded. A path is resolved
 * to a host location and its name checked before the file table or the host is asked. An opened
 * handle is entered in open_names_, so later calls by handle can name the file to the fault hook
 * and in messages. Files registered with HoldFile are tied to the identity their first open finds.
 * Replacing a file (PrepareReplace, PutReplace) and searching (FindFirst, FindNext) run in two
 * stages over state kept here, so a new first stage discards the one before.
 */
#include "platform/dos.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/folder_walk.h"
#include "platform/dos_find.h"
#include "platform/machine.h"

namespace electa::platform {

Dos::Dos(Machine& machine, const MachineConfig& config)
    : machine_(machine), config_(config), paths_(config) {
  InstallServices();
}

// Each held entry owns what KeepFile gave it, and the map does not release that by itself. Entries
// never opened pass their initial value to LetGo, as HoldFile does too.
Dos::~Dos() {
  for (const auto& [path, held] : held_)
    DosFileTable::LetGo(held.kept);
}

namespace {

// What the host would have said for a DOS error that did not come from it (the fault hook's).
int ErrnoForDosError(int dos_code) {
  // Not a true inverse: two DOS codes share ENOENT, and a code without a case reads as EIO. The
  // result is used for the wording of a message, while the caller still gets its DOS code.
  switch (dos_code) {
    case dos_error::kFileNotFound:
      return ENOENT;
    case dos_error::kPathNotFound:
      return ENOENT;  // a folder on the way is not there
    case dos_error::kTooManyOpenFiles:
      return EMFILE;
    case dos_error::kAccessDenied:
      return EACCES;
    case dos_error::kInvalidHandle:
      return EBADF;
    case dos_error::kNotSameDevice:
      return EXDEV;
    case dos_error::kSharingViolation:
      return EBUSY;
    case dos_error::kLockViolation:
      return EWOULDBLOCK;
    case dos_error::kDiskFull:
      return ENOSPC;
    case dos_error::kWriteProtected:
      return EROFS;
    default:
      return EIO;
  }
}

constexpr const char* kNotTheFileHeld =
    "is no longer the file that was read (it was replaced meanwhile); it is left alone";

}  // namespace

// Records the reason and hands the DOS code back, so a caller can return the result directly. With
// kNone nothing is stored or cleared: last_failure_ still holds an earlier reason after a success
// and means something only after a failure.
int Dos::Failed(const std::string& host_path, int dos_code, int host_errno) {
  if (dos_code == dos_error::kNone) return dos_code;
  // The host's errno is used only if it maps to the same DOS code, because it may be left over
  // from some other call. With kDiskFull and errno 0, as for a hook's fault, the text comes from
  // ENOSPC instead.
  const int e = host_errno != 0 && DosErrorFromErrno(host_errno) == dos_code
                    ? host_errno
                    : ErrnoForDosError(dos_code);
  last_failure_ = host_path + ": " + strerror(e);
  return dos_code;
}

// For calls whose result is itself an errno: 0 is success, and anything else is both worded and
// translated from that one value.
int Dos::FailedErrno(const std::string& host_path, int host_errno) {
  if (host_errno == 0) return dos_error::kNone;
  last_failure_ = host_path + ": " + strerror(host_errno);
  return DosErrorFromErrno(host_errno);
}

namespace {

// The entry a lookup found is another user's link: by what the lookup saw, else looked at.
bool LinkOfAnotherUser(const HostLocation& location) {
  // What the lookup saw saves another look at the disk, but it holds only while nothing has
  // changed since. Open clears it after the fault hook for that reason, which sends this to the
  // path again.
  return location.looked.known ? base::LinkOfAnotherUser(location.looked)
                               : base::LinkOfAnotherUser(location.Path());
}

}  // namespace

int Dos::RefuseLink(const std::string& host_path) {
  last_failure_ = host_path + ": is another user's symbolic link; it is not followed";
  return dos_error::kAccessDenied;
}

// An unknown handle gives an empty string, so a failure on it is still reported, only without a
// path.
std::string Dos::HandlePath(int handle) const {
  const auto it = open_names_.find(handle);
  return it == open_names_.end() ? std::string() : it->second.host_path;
}

// On success the handle is entered in open_names_ as the very last step; each refusal before that
// leaves no entry behind.
int Dos::Open(const std::string& path, OpenMode mode, int& handle) {
  machine_.Pump();
  HostLocation location;
  // The errno passed along is the one Resolve left; Failed drops it if it does not fit the DOS
  // code.
  if (const int error = paths_.Resolve(path, location)) return Failed(path, error, errno);
  if (location.name.empty()) return Failed(path, dos_error::kPathNotFound, 0);
  if (HasWildcards(location.name)) return Failed(path, dos_error::kFileNotFound, 0);
  if (faults_) {
    if (const int error = faults_->Before(DosOp::kOpen, location.Path(), mode))
      return Failed(location.Path(), error, 0);
    location.looked = {};  // the hook may have put something else there
  }
  // Checked before the file is opened, since an open that creates or truncates would already have
  // acted on the link's target.
  if (LinkOfAnotherUser(location)) return RefuseLink(location.Path());
  // An existing file is opened under its host name, whatever case the program used.
  errno = 0;
  std::string not_regular;
  const int error = files_.Open(location.Path(), mode, handle, &not_regular,
                                location.looked.known ? &location.looked : nullptr);
  // This comes before the general error case because its message says what kind of thing was
  // found, which no errno text would.
  if (!not_regular.empty()) {
    last_failure_ = location.Path() + ": is " + not_regular + ", not a regular file";
    return error;
  }
  if (error != dos_error::kNone) return Failed(location.Path(), error, errno);
  // The first open of a held path learns the file's identity; later opens must find the same one.
  // If the path was replaced by another file in between, the name still matches but the identity
  // does not, and the open is refused.
  if (const auto held = held_.find(location.Path()); held != held_.end()) {
    const base::FileIdentity identity = files_.Identity(handle);
    if (!held->second.known) {
      held->second = {true, identity, files_.KeepFile(handle)};
    } else if (held->second.identity != identity) {
      // The file is already open at this point and the program never learns of the handle, so it
      // must be closed here or it would stay in the table.
      files_.Close(handle);
      last_failure_ = location.Path() + ": " + kNotTheFileHeld;
      return dos_error::kAccessDenied;
    }
  }
  open_names_[handle] = {location.Path(), mode};
  return error;
}

// Starts the hold without opening anything: the entry is unknown until the next Open fills it in.
// Calling it again for the same path releases the kept file and forgets the identity, so a new
// file there is then accepted. A path that does not resolve is ignored.
void Dos::HoldFile(const std::string& path) {
  HostLocation location;
  if (paths_.Resolve(path, location) != dos_error::kNone || location.name.empty()) return;
  HeldFile& held = held_[location.Path()];
  DosFileTable::LetGo(held.kept);
  held = HeldFile{};
}

// Callers must have checked faults_ first, as it is used here without a test. A handle that is not
// in open_names_ has no path or mode to give the hook and gets no fault.
int Dos::FaultAt(DosOp op, int handle) {
  const auto it = open_names_.find(handle);
  if (it == open_names_.end()) return dos_error::kNone;
  return faults_->Before(op, it->second.host_path, it->second.mode);
}

int Dos::Read(int handle, void* buffer, size_t count, size_t& done) {
  machine_.Pump();
  if (faults_) {
    if (const int error = FaultAt(DosOp::kRead, handle)) {
      // The count is set on this path too, because the file table, which otherwise fills it in, is
      // not reached.
      done = 0;
      return Failed(HandlePath(handle), error, 0);
    }
  }
  errno = 0;
  const int error = files_.Read(handle, buffer, count, done);
  if (error != dos_error::kNone) return Failed(HandlePath(handle), error, errno);
  return error;
}

int Dos::Write(int handle, const void* data, size_t count, size_t& done) {
  machine_.Pump();
  if (faults_) {
    if (const int error = FaultAt(DosOp::kWrite, handle)) {
      done = 0;
      if (error != dos_error::kDiskFull) return Failed(HandlePath(handle), error, 0);
      // An injected full disk looks to the program like a real one: success with a count of 0.
      // Failed is called for the stored reason alone and its result is dropped.
      Failed(HandlePath(handle), error, 0);
      return dos_error::kNone;
    }
  }
  errno = 0;
  const int error = files_.Write(handle, data, count, done);
  if (error != dos_error::kNone) return Failed(HandlePath(handle), error, errno);
  // A full disk is a short count, as DOS reports it; the reason is kept all the same.
  if (done < count) Failed(HandlePath(handle), dos_error::kDiskFull, errno);
  return error;
}

// Seek, Size, Unlock and Close pass on the table's code without recording a reason, so
// last_failure_ may then describe an earlier call.
int Dos::Seek(int handle, int64_t offset, int whence, int64_t& position) {
  machine_.Pump();
  return files_.Seek(handle, offset, whence, position);
}

int Dos::Size(int handle, int64_t& size) {
  machine_.Pump();
  return files_.Size(handle, size);
}

int Dos::Commit(int handle) {
  machine_.Pump();
  errno = 0;
  const int error = files_.Commit(handle);
  if (error != dos_error::kNone) return Failed(HandlePath(handle), error, errno);
  return error;
}

int Dos::Truncate(int handle, int64_t size) {
  machine_.Pump();
  errno = 0;
  const int error = files_.Truncate(handle, size);
  if (error != dos_error::kNone) return Failed(HandlePath(handle), error, errno);
  return error;
}

int Dos::Lock(int handle, bool exclusive) {
  machine_.Pump();
  errno = 0;
  const int error = files_.Lock(handle, exclusive);
  // A lock held elsewhere is an answer, not a failure: the program will try again.
  if (error != dos_error::kNone && error != dos_error::kLockViolation)
    return Failed(HandlePath(handle), error, errno);
  return error;
}

// Opens a lock file whose sharing and ownership follow the file it guards. The guarded file may be
// missing; the umask alone then decides about group sharing.
int Dos::OpenLockFile(const std::string& path, const std::string& guarded, int& handle) {
  machine_.Pump();
  HostLocation location;
  if (const int error = paths_.Resolve(path, location)) return Failed(path, error, errno);
  if (location.name.empty()) return Failed(path, dos_error::kPathNotFound, 0);
  // The umask can be read only by setting it, so it is set to 0 and put back at once. A mask of
  // 002 leaves the group's write bit (020) clear and the group shares; 022 does not, unless the
  // guarded file is itself group-writable, such as mode 664.
  const mode_t mask = umask(0);
  umask(mask);
  bool group_shares = (mask & S_IWGRP) == 0;
  HostLocation guarded_location;
  struct stat st;
  const bool guarded_there = paths_.Resolve(guarded, guarded_location) == dos_error::kNone &&
                             guarded_location.exists &&
                             stat(guarded_location.Path().c_str(), &st) == 0;
  if (guarded_there && (st.st_mode & S_IWGRP) != 0) group_shares = true;
  const DosFileTable::Owner owner{uint32_t(guarded_there ? st.st_uid : 0),
                                  uint32_t(guarded_there ? st.st_gid : 0)};
  errno = 0;
  std::string not_regular;
  const int error = files_.OpenLock(location.Path(), group_shares, handle, &not_regular, &owner);
  if (!not_regular.empty()) {
    last_failure_ = location.Path() + ": is " + not_regular + ", not a regular file";
    return error;
  }
  if (error != dos_error::kNone) return Failed(location.Path(), error, errno);
  // A lock another user put there would let him hold up every vote: only the program's
  // user's, root's or the voter list's owner's is taken.
  const uint32_t lock_owner = files_.OwnerOf(handle);
  if (!base::TrustedOwner(lock_owner, guarded_there ? long(st.st_uid) : -1)) {
    // The owner is read from the opened handle, not the path, so it belongs to the file actually
    // opened. On refusal that handle is closed before it gets an entry in open_names_.
    files_.Close(handle);
    last_failure_ = location.Path() + ": belongs to another user (uid " +
                    std::to_string(lock_owner) + "); it is not used";
    return dos_error::kAccessDenied;
  }
  open_names_[handle] = {location.Path(), OpenMode::kReadWrite};
  return error;
}

int Dos::Unlock(int handle) {
  machine_.Pump();
  return files_.Unlock(handle);
}

// First stage of a replacement: any earlier one is dropped before the path is even looked at, so
// after a failure here the old one cannot be put in place by mistake. PutReplace finishes the
// work, DropReplace abandons it.
int Dos::PrepareReplace(const std::string& path, std::string_view contents,
                        const std::string& owner_of) {
  machine_.Pump();
  DropReplace();
  HostLocation location;
  if (const int error = paths_.Resolve(path, location)) return Failed(path, error, errno);
  if (location.name.empty() || HasWildcards(location.name))
    return Failed(path, dos_error::kAccessDenied, 0);
  replacement_path_ = location.Path();
  if (base::LinkOfAnotherUser(replacement_path_)) return RefuseLink(replacement_path_);
  if (faults_) {
    // Both faults are asked for before Prepare runs, so an injected write error leaves nothing
    // prepared.
    for (DosOp op : {DosOp::kOpen, DosOp::kWrite}) {
      if (const int error = faults_->Before(op, replacement_path_, OpenMode::kWrite))
        return Failed(replacement_path_, error, 0);
    }
  }
  ForeignOwner foreign;
  // OwnerOf gives -1 if that file cannot be found. With an empty owner_of no exception is passed
  // at all.
  if (!owner_of.empty()) foreign.also_trusted = OwnerOf(owner_of);
  const int e =
      replacement_.Prepare(replacement_path_, contents, owner_of.empty() ? nullptr : &foreign);
  // A refusal carries its own full message and is reported as access denied; other errors are
  // plain errno values.
  if (e != 0 && !replacement_.refusal().empty()) {
    last_failure_ = replacement_.refusal();
    return dos_error::kAccessDenied;
  }
  return FailedErrno(replacement_path_, e);
}

// Uses stat, which follows links, so this is the owner of the file a link leads to.
long Dos::OwnerOf(const std::string& path) {
  HostLocation location;
  struct stat st;
  if (paths_.Resolve(path, location) != dos_error::kNone || !location.exists ||
      stat(location.Path().c_str(), &st) != 0) {
    return -1;
  }
  return long(st.st_uid);
}

// Without a prepared replacement there is nothing to put and the answer is kInvalidHandle. A
// rename fault drops the prepared one, so a retry must start again from PrepareReplace.
int Dos::PutReplace() {
  machine_.Pump();
  if (!replacement_.prepared()) return dos_error::kInvalidHandle;
  if (faults_) {
    if (const int error = faults_->Before(DosOp::kRename, replacement_path_, OpenMode::kWrite)) {
      replacement_.Drop();
      return Failed(replacement_path_, error, 0);
    }
  }
  // Copied before Put, so the message can name the target whatever Put does to the replacement's
  // state.
  const std::string target = replacement_.target();
  return FailedErrno(target, replacement_.Put());
}

void Dos::DropReplace() {
  replacement_.Drop();
}

// Writes new contents into the existing file itself, where PrepareReplace and PutReplace go
// through a prepared replacement. A missing file is an error here and is not created.
int Dos::Rewrite(const std::string& path, std::string_view contents) {
  machine_.Pump();
  HostLocation location;
  if (const int error = paths_.Resolve(path, location)) return Failed(path, error, errno);
  if (location.name.empty() || HasWildcards(location.name))
    return Failed(path, dos_error::kAccessDenied, 0);
  if (!location.exists) return Failed(location.Path(), dos_error::kFileNotFound, 0);
  if (LinkOfAnotherUser(location)) return RefuseLink(location.Path());
  if (faults_) {
    for (DosOp op : {DosOp::kOpen, DosOp::kWrite}) {
      if (const int error = faults_->Before(op, location.Path(), OpenMode::kWrite))
        return Failed(location.Path(), error, 0);
    }
  }
  const auto held = held_.find(location.Path());
  // A path that is not held, or is held but not yet opened, has no identity to compare and passes
  // null.
  const base::FileIdentity* expected =
      held != held_.end() && held->second.known ? &held->second.identity : nullptr;
  std::string not_regular;
  const int e = RewriteInPlace(location.Path(), contents, expected, &not_regular);
  // Tested first because this value is a marker of its own and must not reach the errno
  // translation below.
  if (e == kNotTheSameFile) {
    last_failure_ = location.Path() + ": " + kNotTheFileHeld;
    return dos_error::kAccessDenied;
  }
  if (!not_regular.empty()) {
    last_failure_ = location.Path() + ": is " + not_regular + ", not a regular file";
    return dos_error::kAccessDenied;
  }
  return FailedErrno(location.Path(), e);
}

// An existing file is asked about itself, a missing one about the folder it would be created in.
// The fault hook is not consulted.
int Dos::CheckWritable(const std::string& path) {
  machine_.Pump();
  HostLocation location;
  if (const int error = paths_.Resolve(path, location)) return Failed(path, error, errno);
  if (location.name.empty()) return Failed(path, dos_error::kAccessDenied, 0);
  if (location.exists && LinkOfAnotherUser(location)) return RefuseLink(location.Path());
  if (location.exists) return FailedErrno(location.Path(), MayWrite(location.Path()));
  return FailedErrno(location.folder, MayWriteFolder(location.folder));
}

int Dos::Close(int handle) {
  machine_.Pump();
  // The name is forgotten even if the close fails. Handle numbers are map keys, so an entry left
  // behind could name the wrong file later.
  open_names_.erase(handle);
  return files_.Close(handle);
}

void Dos::CloseAll() {
  open_names_.clear();
  files_.CloseAll();
}

// Shared start of Delete and Rename. It returns the bare code: Delete words it through Failed,
// Rename passes it on. The hook is asked before the existence check, so a fault can be injected
// for a file that is not there.
int Dos::ResolveExisting(const std::string& path, DosOp op, HostLocation& location) {
  if (const int error = paths_.Resolve(path, location)) return error;
  if (location.name.empty()) return dos_error::kPathNotFound;
  if (faults_) {
    if (const int error = faults_->Before(op, location.Path(), OpenMode::kRead)) return error;
  }
  if (!location.exists || HasWildcards(location.name)) return dos_error::kFileNotFound;
  return dos_error::kNone;
}

int Dos::Delete(const std::string& path) {
  machine_.Pump();
  HostLocation location;
  if (const int error = ResolveExisting(path, DosOp::kDelete, location))
    return Failed(location.Path(), error, 0);
  struct stat st;
  // A folder is removed with its own call, never as a file.
  if (lstat(location.Path().c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return Failed(location.Path(), dos_error::kAccessDenied, EISDIR);
  if (unlink(location.Path().c_str()) != 0) return FailedErrno(location.Path(), errno);
  return dos_error::kNone;
}

// Only the source must exist. A target with no name or with wildcards is turned down before the
// host is asked.
int Dos::Rename(const std::string& from, const std::string& to) {
  machine_.Pump();
  HostLocation source, target;
  if (const int error = ResolveExisting(from, DosOp::kRename, source)) return error;
  if (const int error = paths_.Resolve(to, target)) return error;
  if (target.name.empty()) return dos_error::kAccessDenied;
  if (HasWildcards(target.name)) return dos_error::kFileNotFound;
  // rename(2) swaps the new file in for an existing one in one step, so a reader sees the
  // old file or the new, never neither. The existing one keeps its host name.
  if (::rename(source.Path().c_str(), target.Path().c_str()) != 0)
    return FailedErrno(target.Path(), errno);
  return dos_error::kNone;
}

// Collects all matches at once and hands them out by index, so files created or deleted during the
// search do not shift it. With three matches this returns the first, two FindNext calls return the
// others and the next gives kNoMoreFiles.
int Dos::FindFirst(const std::string& pattern, uint8_t attributes, FindData& found) {
  machine_.Pump();
  // Cleared before any check, so FindNext after a failed FindFirst finds nothing instead of
  // continuing the previous search.
  search_.clear();
  search_next_ = 0;
  const DosPathParts parts = SplitDosPath(pattern);
  HostLocation location;
  // Find first knows no invalid drive: a drive that is not there is a path that is not.
  if (paths_.Resolve(pattern, location) != dos_error::kNone) return dos_error::kPathNotFound;
  if (parts.components.empty() || parts.components.back().empty()) return dos_error::kPathNotFound;
  const std::string& last = parts.components.back();
  // "." and ".." are reported by a wildcard search, never looked up by name.
  if (last == "." || last == "..") return dos_error::kFileNotFound;
  search_ = FindMatches(location, attributes);
  if (search_.empty())
    return HasWildcards(location.name) ? dos_error::kNoMoreFiles : dos_error::kFileNotFound;
  return FindNext(found);
}

int Dos::FindNext(FindData& found) {
  machine_.Pump();
  if (search_next_ >= search_.size()) return dos_error::kNoMoreFiles;
  found = search_[search_next_++];
  return dos_error::kNone;
}

// An empty string means the path did not resolve; a path that is returned need not exist on the
// host.
std::string Dos::HostPath(const std::string& dos_path) {
  HostLocation location;
  if (paths_.Resolve(dos_path, location) != dos_error::kNone) return {};
  return location.Path();
}

}  // namespace electa::platform
