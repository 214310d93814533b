#include "platform/bios.h"

#include "platform/machine.h"

namespace electa::platform {
namespace {

constexpr uint8_t kMasterVectorBase = 0x08;  // lines 0-7
constexpr uint8_t kSlaveVectorBase = 0x70;   // lines 8-15
// Line 9 is where an AT wires the bus's line 2; the BIOS hands it on to INT 0Ah so that
// software written for line 2 keeps working.
constexpr uint8_t kLine9Vector = 0x71;
constexpr uint8_t kLine2Vector = 0x0A;

}  // namespace

Bios::Bios(Machine& machine)
    : machine_(machine), system_(machine), timer_(machine), keyboard_(machine), video_(machine) {
  InstallDefaultRoutines();
  system_.Install();
  timer_.Install();
  keyboard_.Install();
  // Last: setting the video mode touches ports, which are boundaries where a tick may come.
  video_.Install();
}

void Bios::InstallDefaultRoutines() {
  const FarPtr iret =
      machine_.InstallRoutine([](Registers&) {}, "BIOS IRET", RoutineReach::kMachine);
  for (int n = 0; n < 256; ++n)
    machine_.SetVector(uint8_t(n), iret);

  // A device may raise its line before any driver claims it (a UART whose OUT2 a program
  // left set). Ending such an interrupt keeps the controller from blocking every line of
  // lower priority.
  const FarPtr master_eoi = machine_.InstallRoutine(
      [this](Registers&) { machine_.Out(pic_port::kMasterCommand, pic_command::kNonSpecificEoi); },
      "BIOS unclaimed interrupt", RoutineReach::kMachine);
  const FarPtr slave_eoi = machine_.InstallRoutine(
      [this](Registers&) {
        machine_.Out(pic_port::kSlaveCommand, pic_command::kNonSpecificEoi);
        machine_.Out(pic_port::kMasterCommand, pic_command::kNonSpecificEoi);
      },
      "BIOS unclaimed interrupt (slave)", RoutineReach::kMachine);
  const FarPtr line9 = machine_.InstallRoutine(
      [this](Registers& regs) {
        machine_.Out(pic_port::kSlaveCommand, pic_command::kNonSpecificEoi);
        machine_.Int(kLine2Vector, regs);
      },
      "BIOS line 9 to INT 0Ah", RoutineReach::kMachine);
  for (int line = 0; line < 8; ++line) {
    machine_.SetVector(uint8_t(kMasterVectorBase + line), master_eoi);
    machine_.SetVector(uint8_t(kSlaveVectorBase + line), slave_eoi);
  }
  machine_.SetVector(kLine9Vector, line9);
}

}  // namespace electa::platform
