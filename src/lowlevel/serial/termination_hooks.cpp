// What the driver puts on the PC besides its line handlers: the tick service on INT 1Ch and
// the hooks on DOS's terminate calls, and the shutdown that takes all of it away again
// however the program ends, through its exit routines or straight through DOS.
//
// Vectors are read and set through DOS (INT 21h 35h and 25h), as any DOS program does. The
// tick vector is set before INT 21h is hooked and put back after the shutdown is marked,
// so the hook's refusal of a new tick vector never meets the driver's own requests.
#include "lowlevel/library.h"
#include "lowlevel/serial/dos_vectors.h"
#include "lowlevel/serial/serial_driver.h"
#include "platform/machine.h"

namespace electa::lowlevel {
namespace {

constexpr uint8_t kTickVector = 0x1C;
constexpr uint8_t kTerminateVector = 0x20;
constexpr uint8_t kDosVector = 0x21;

// INT 21h functions the hook looks at (AH).
constexpr uint8_t kTerminateOld = 0x00;
constexpr uint8_t kSetVector = 0x25;
constexpr uint8_t kExec = 0x4B;  // AL 00h: load and execute
constexpr uint8_t kExecLoadAndRun = 0x00;
constexpr uint8_t kTerminate = 0x4C;

}  // namespace

void SerialDriver::InstallHooks() {
  if (!routines_installed_) {
    tick_routine_ =
        machine_.InstallRoutine([this](platform::Registers& r) { TickService(r); },
                                "serial driver INT 1Ch", platform::RoutineReach::kMachine);
    terminate_routine_ = machine_.InstallRoutine(
        [this](platform::Registers& r) { TerminateHook(r); }, "serial driver INT 20h");
    dos_routine_ = machine_.InstallRoutine([this](platform::Registers& r) { DosHook(r); },
                                           "serial driver INT 21h");
    routines_installed_ = true;
  }
  previous_tick_ = DosGetVector(machine_, kTickVector);
  previous_terminate_ = DosGetVector(machine_, kTerminateVector);
  previous_dos_ = DosGetVector(machine_, kDosVector);
  shutdown_done_ = false;
  DosSetVector(machine_, kTickVector, tick_routine_);
  DosSetVector(machine_, kTerminateVector, terminate_routine_);
  DosSetVector(machine_, kDosVector, dos_routine_);
  hooks_installed_ = true;
}

void SerialDriver::DosHook(platform::Registers& regs) {
  switch (regs.Ah()) {
    case kExec:
      if (regs.Al() == kExecLoadAndRun) {
        const int depth = child_depth_++;
        machine_.CallRoutine(previous_dos_, regs);
        // A child that never started will never end either.
        if (regs.carry && child_depth_ > depth) child_depth_ = depth;
        return;
      }
      break;
    case kTerminate:
    case kTerminateOld:
      Terminating();
      break;
    case kSetVector:
      // A runtime that puts back the tick vector it found would cut the tick service off
      // while the door still runs; the service keeps the vector and the request is
      // answered as done. A child program sets what it likes.
      if (regs.Al() == kTickVector && child_depth_ == 0 && !shutdown_done_) {
        regs.carry = false;
        return;
      }
      break;
  }
  machine_.CallRoutine(previous_dos_, regs);
}

void SerialDriver::TerminateHook(platform::Registers& regs) {
  Terminating();
  machine_.CallRoutine(previous_terminate_, regs);
}

void SerialDriver::Terminating() {
  if (child_depth_ > 0) {
    --child_depth_;  // the child's end: the driver stays for the door
  } else {
    DriverShutdown();
  }
}

// Runs at most once in effect: what it puts back it also forgets, so a second run, from the
// exit routines after DOS's terminate or the other way round, finds nothing to do.
void SerialDriver::DriverShutdown() {
  for (int number = 2; number >= 1; --number) {
    ChannelBlock& block = Block(number);
    if (block.port == 0 || !block.port_record.open || !OnItsLine(block)) continue;
    // Two ports on one line leave it together: the line stays unmasked and its vector ours
    // until the last of them has its UART back.
    ClosePort(block);
  }
  if (hooks_installed_) {
    tick_busy_ = true;
    shutdown_done_ = true;
    DosSetVector(machine_, kTickVector, previous_tick_);
    DosSetVector(machine_, kTerminateVector, previous_terminate_);
    DosSetVector(machine_, kDosVector, previous_dos_);
    hooks_installed_ = false;
    tick_busy_ = false;
  }
  for (ChannelBlock& block : state_.blocks) {
    block.port = 0;
    block.port_record = PortRecord{};
    block.has_saved_vector = false;
  }
  saved_vector_line_ = {-1, -1};
  for (int port = 1; port <= kPortCount; ++port)
    state_.port_table[size_t(port)].block = 0;
  lines_ = {};
}

}  // namespace electa::lowlevel
