// The ROM BIOS: its data area and its services. INT 08h (timer tick, counting ticks and
// calling INT 1Ch), INT 10h (video), INT 11h (equipment), INT 12h (memory size), INT 15h
// (system configuration, C0h), INT 16h (keyboard), INT 1Ah (tick count), and default
// routines for the hardware interrupt vectors.
#pragma once

#include <cstdint>

namespace electa::platform {

class Machine;

class Bios {
 public:
  // Fills the BIOS data area and installs the BIOS routines in the vector table.
  explicit Bios(Machine& machine);

 private:
  Machine& machine_;
};

}  // namespace electa::platform
