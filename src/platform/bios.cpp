#include "platform/bios.h"

#include "platform/machine.h"

namespace electa::platform {

// Placeholder until the BIOS services land: just the timer tick, so ticks count.
Bios::Bios(Machine& machine) : machine_(machine) {
  FarPtr iret = machine_.InstallRoutine([](Registers&) {}, "IRET");
  for (int n = 0; n < 256; ++n) machine_.SetVector(uint8_t(n), iret);
  machine_.SetVector(0x08, machine_.InstallRoutine(
                               [this](Registers&) {
                                 Registers r;
                                 machine_.Int(0x1C, r);
                                 machine_.Out(0x20, 0x20);
                               },
                               "BIOS INT 08h"));
}

}  // namespace electa::platform
