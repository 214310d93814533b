#include "poll/program.h"

#include "door/close_door.h"
#include "poll/run_poll.h"
#include "runtime/runtime.h"
#include "terminal/door.h"

namespace electa::poll {

void RunDoorProgram(platform::Machine& machine, const std::string& command_tail) {
  runtime::Runtime runtime(machine, command_tail);
  terminal::Door door(machine, runtime);
  door::InstallCloseDoor(door);
  RunPoll(door);
}

}  // namespace electa::poll
