// Files by name: deleting and renaming.
#pragma once

#include <string>

namespace electa::platform {
class Machine;
}

namespace electa::runtime {

// Error 53 when there is no such file.
void DeleteFile(platform::Machine& machine, const std::string& name);
// Error 53 when `from` is missing. An existing file called `to` is replaced in one step,
// as DOS's rename does here, so a file rewritten under a temporary name can take the place
// of the old one without a moment in which neither exists.
void RenameFile(platform::Machine& machine, const std::string& from, const std::string& to);

}  // namespace electa::runtime
