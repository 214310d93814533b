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

}  // namespace electa::runtime
