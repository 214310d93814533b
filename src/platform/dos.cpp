#include "platform/dos.h"

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_find.h"
#include "platform/machine.h"

namespace electa::platform {

Dos::Dos(Machine& machine, const MachineConfig& config)
    : machine_(machine), config_(config), paths_(config) {
  InstallServices();
}

Dos::~Dos() = default;

int Dos::Open(const std::string& path, OpenMode mode, int& handle) {
  machine_.Pump();
  HostLocation location;
  if (const int error = paths_.Resolve(path, location)) return error;
  if (location.name.empty()) return dos_error::kPathNotFound;
  if (HasWildcards(location.name)) return dos_error::kFileNotFound;
  if (faults_) {
    if (const int error = faults_->Before(DosOp::kOpen, location.Path(), mode)) return error;
  }
  // An existing file is opened under its host name, whatever case the program used.
  const int error = files_.Open(location.Path(), mode, handle);
  if (error == dos_error::kNone && faults_) open_names_[handle] = {location.Path(), mode};
  return error;
}

int Dos::FaultAt(DosOp op, int handle) {
  const auto it = open_names_.find(handle);
  if (it == open_names_.end()) return dos_error::kNone;
  return faults_->Before(op, it->second.host_path, it->second.mode);
}

int Dos::Read(int handle, void* buffer, size_t count, size_t& done) {
  machine_.Pump();
  if (faults_) {
    if (const int error = FaultAt(DosOp::kRead, handle)) {
      done = 0;
      return error;
    }
  }
  return files_.Read(handle, buffer, count, done);
}

int Dos::Write(int handle, const void* data, size_t count, size_t& done) {
  machine_.Pump();
  if (faults_) {
    if (const int error = FaultAt(DosOp::kWrite, handle)) {
      done = 0;
      return error == dos_error::kDiskFull ? dos_error::kNone : error;
    }
  }
  return files_.Write(handle, data, count, done);
}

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
  return files_.Commit(handle);
}

int Dos::Lock(int handle, bool exclusive) {
  machine_.Pump();
  return files_.Lock(handle, exclusive);
}

int Dos::Unlock(int handle) {
  machine_.Pump();
  return files_.Unlock(handle);
}

int Dos::Close(int handle) {
  machine_.Pump();
  open_names_.erase(handle);
  return files_.Close(handle);
}

void Dos::CloseAll() {
  open_names_.clear();
  files_.CloseAll();
}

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
  if (const int error = ResolveExisting(path, DosOp::kDelete, location)) return error;
  struct stat st;
  // A folder is removed with its own call, never as a file.
  if (lstat(location.Path().c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return dos_error::kAccessDenied;
  if (unlink(location.Path().c_str()) != 0) return DosErrorFromErrno(errno);
  return dos_error::kNone;
}

int Dos::Rename(const std::string& from, const std::string& to) {
  machine_.Pump();
  HostLocation source, target;
  if (const int error = ResolveExisting(from, DosOp::kRename, source)) return error;
  if (const int error = paths_.Resolve(to, target)) return error;
  if (target.name.empty()) return dos_error::kAccessDenied;
  if (HasWildcards(target.name)) return dos_error::kFileNotFound;
  // rename(2) swaps the new file in for an existing one in one step, so a reader sees the
  // old file or the new, never neither. The existing one keeps its host name.
  if (::rename(source.Path().c_str(), target.Path().c_str()) != 0) return DosErrorFromErrno(errno);
  return dos_error::kNone;
}

int Dos::FindFirst(const std::string& pattern, uint8_t attributes, FindData& found) {
  machine_.Pump();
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

std::string Dos::HostPath(const std::string& dos_path) {
  HostLocation location;
  if (paths_.Resolve(dos_path, location) != dos_error::kNone) return {};
  return location.Path();
}

}  // namespace electa::platform
