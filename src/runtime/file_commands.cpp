/*
 * Each operation by name is one call to the emulated DOS, whose result code CheckDos turns into a
 * run-time error, so callers get exceptions and no status to test. Replacing a file takes two
 * steps, prepared by the FileReplacement constructor and finished by Put or undone by the
 * destructor.
 */
#include "runtime/file_commands.h"

#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/run_time_error.h"

namespace electa::runtime {

void DeleteFile(platform::Machine& machine, const std::string& name) {
  if (name.empty()) throw RunTimeError(error_number::kBadFileName);
  CheckDos(machine.dos().Delete(name), error_number::kPathFileAccessError);
}

void RenameFile(platform::Machine& machine, const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) throw RunTimeError(error_number::kBadFileName);
  CheckDos(machine.dos().Rename(from, to), error_number::kPathFileAccessError);
}

FileReplacement::FileReplacement(platform::Machine& machine, const std::string& name,
                                 std::string_view contents, const std::string& owner_of)
    : machine_(machine) {
  if (name.empty()) throw RunTimeError(error_number::kBadFileName);
  CheckDos(machine.dos().PrepareReplace(name, contents, owner_of),
           error_number::kPathFileAccessError);
}

FileReplacement::~FileReplacement() {
  // Runs only after a successful PrepareReplace, since a constructor that throws leaves no object
  // to destroy.
  if (pending_) machine_.dos().DropReplace();
}

void FileReplacement::Put() {
  // Cleared before the call: if PutReplace fails, CheckDos throws and the destructor must not drop
  // the replacement as well.
  pending_ = false;
  CheckDos(machine_.dos().PutReplace(), error_number::kPathFileAccessError);
}

void RewriteFile(platform::Machine& machine, const std::string& name, std::string_view contents) {
  if (name.empty()) throw RunTimeError(error_number::kBadFileName);
  CheckDos(machine.dos().Rewrite(name, contents), error_number::kPathFileAccessError);
}

void CheckWritable(platform::Machine& machine, const std::string& name) {
  CheckDos(machine.dos().CheckWritable(name), error_number::kPermissionDenied);
}

std::string LastFileFailure(platform::Machine& machine) {
  // Fetch this before further file operations, as a later failure takes its place.
  return machine.dos().last_failure();
}

}  // namespace electa::runtime
