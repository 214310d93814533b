// The door program as DOS runs it: the command tail in, an exit through DOS's terminate
// service out (platform::ProgramEnd).
#pragma once

#include <string>

namespace electa::platform {
class Machine;
}

namespace electa::poll {

void RunDoorProgram(platform::Machine& machine, const std::string& command_tail);

}  // namespace electa::poll
