#include "poll/program.h"

#include "platform/machine.h"

namespace electa::poll {

// Placeholder until the poll lands: ends at once through DOS with exit code 0.
void RunDoorProgram(platform::Machine& machine, const std::string&) {
  platform::Registers regs;
  regs.ax = 0x4C00;
  machine.Int(0x21, regs);
}

}  // namespace electa::poll
