// The shell: runs the command processor through DOS's load and execute (INT 21h 4B00h) and waits
// until it ends. An empty command gives an interactive shell (command tail ""); otherwise
// the command processor runs the command and returns (command tail " /C command").
#pragma once

#include <string>

#include "platform/registers.h"

namespace electa::platform {
class Machine;
}

namespace electa::runtime {

// Where the program name, the parameter block and the command tail are placed for DOS: a
// few hundred bytes of the runtime's own data in conventional memory.
constexpr platform::FarPtr kShellArea{0x1F00, 0x0000};
constexpr char kCommandProcessor[] = "C:\\COMMAND.COM";

// DOS's refusal is a run-time error (53 when the command processor is missing, 7 when it
// does not fit).
void Shell(platform::Machine& machine, const std::string& command);

}  // namespace electa::runtime
