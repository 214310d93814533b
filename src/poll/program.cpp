#include "poll/program.h"

#include "door/close_door.h"
#include "poll/call_log.h"
#include "poll/run_poll.h"
#include "runtime/runtime.h"
#include "terminal/door.h"

namespace electa::poll {

void RunDoorProgram(platform::Machine& machine, const std::string& command_tail,
                    const std::string& drop_file_path, const PollSetup& setup) {
  runtime::Runtime runtime(machine, command_tail);
  terminal::Door door(machine, runtime);
  door.startup.DropFileOption = drop_file_path;
  door::InstallCloseDoor(door);
  InstallCallLog(door);
  RunPoll(door, setup);
}

}  // namespace electa::poll
