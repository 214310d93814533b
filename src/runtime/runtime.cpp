#include "runtime/runtime.h"

#include "platform/machine.h"
#include "platform/program_end.h"
#include "runtime/run_time_error.h"

namespace electa::runtime {

Runtime::Runtime(platform::Machine& machine, std::string command_tail)
    : machine_(machine),
      command_tail_(std::move(command_tail)),
      files_(machine),
      console_(machine) {}

void Runtime::OnExit(ExitRoutine routine) {
  exit_routines_.push_back(std::move(routine));
}

void Runtime::End(int exit_code) {
  // Each routine leaves the list before it runs, so an End inside it goes on with the rest.
  while (!exit_routines_.empty()) {
    ExitRoutine routine = std::move(exit_routines_.back());
    exit_routines_.pop_back();
    routine();
  }
  files_.CloseAll();
  platform::Registers regs;
  regs.ax = platform::Registers::Word(0x4C, uint8_t(exit_code));
  machine_.Int(0x21, regs);
  // DOS does not come back from 4Ch; a hook that swallowed the call does not keep the
  // program alive either.
  throw platform::ProgramEnd{uint8_t(exit_code)};
}

void Runtime::ReportAndEnd(const RunTimeError& error) {
  if (console_.column() != 0) console_.Print("", true);
  console_.Print("Run-time error " + std::to_string(error.number()) + ": " + error.message(), true);
  End(1);
}

}  // namespace electa::runtime
