// The door program as DOS runs it: the command tail in, an exit through DOS's terminate
// service out (platform::ProgramEnd).
#pragma once

#include <string>

#include "poll/run_poll.h"

namespace electa::platform {
class Machine;
}

namespace electa::poll {

// `drop_file_path`, when not empty, is the drop file in place of line 1 of the configuration.
void RunDoorProgram(platform::Machine& machine, const std::string& command_tail,
                    const std::string& drop_file_path = {}, const PollSetup& setup = {});

}  // namespace electa::poll
