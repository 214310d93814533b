// The BIOS's time of day: INT 08h counts timer ticks since midnight in the data area and
// calls INT 1Ch; INT 1Ah reads and sets that count.
#pragma once

#include <cstdint>

#include "platform/machine_time.h"
#include "platform/registers.h"

namespace electa::platform {

class Machine;

class BiosTimer {
 public:
  // A BIOS day: the count goes back to 0 here and the midnight flag is set. 1800B0h ticks of
  // 65536 / 1193182 s are a little short of 24 hours; the BIOS has always lived with that.
  static constexpr uint32_t kTicksPerDay = 0x1800B0;

  explicit BiosTimer(Machine& machine) : machine_(machine) {}

  // The tick count from the clock's time of day; INT 08h, 1Ch and 1Ah.
  void Install();

  // Whole ticks since midnight at `t`, within a BIOS day.
  static uint32_t TicksSinceMidnight(MachineTime t);

 private:
  void TimerTick();               // INT 08h
  void Service(Registers& regs);  // INT 1Ah

  Machine& machine_;
};

}  // namespace electa::platform
