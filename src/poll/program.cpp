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
  // The door's state holds the serial driver's receive and transmit rings, 32 kB of which a
  // call writes a page or two. On the heap the pages it never writes are never mapped; as a
  // local it would be a 35 kB stack frame, every page of it touched by the stack probes and
  // kept for the whole call.
  const auto door = std::make_unique<terminal::Door>(machine, runtime);
  door->startup.DropFileOption = drop_file_path;
  door::InstallCloseDoor(*door);
  InstallCallLog(*door);
  RunPoll(*door, setup);
}

}  // namespace electa::poll
