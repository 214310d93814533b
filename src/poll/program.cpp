#include "poll/program.h"

#include <memory>

#include "door/close_door.h"
#include "poll/call_log.h"
#include "poll/run_poll.h"
#include "runtime/runtime.h"
#include "terminal/door.h"

namespace electa::poll {

void RunDoorProgram(platform::Machine& machine, const std::string& command_tail,
                    const std::string& drop_file_path, const PollSetup& setup) {
  runtime::Runtime runtime(machine, command_tail);
  // The door's state lives as long as the call, below every frame the call runs: on the
  // heap, the pages it never writes stay unmapped, where a local that size would keep a stack
  // page or more touched (the stack probes) for the whole call.
  const auto door = std::make_unique<terminal::Door>(machine, runtime);
  door->startup.DropFileOption = drop_file_path;
  door::InstallCloseDoor(*door);
  InstallCallLog(*door);
  RunPoll(*door, setup);
}

}  // namespace electa::poll
