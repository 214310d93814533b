// The ROM BIOS: its data area and its services. INT 08h (timer tick, counting ticks and
// calling INT 1Ch), INT 10h (video), INT 11h (equipment), INT 12h (memory size), INT 15h
// (system configuration, C0h), INT 16h (keyboard), INT 1Ah (tick count), and default
// routines for the hardware interrupt vectors.
//
// Each concern has its own part (bios_system, bios_timer, bios_keyboard, bios_video); this
// class puts them in place in the order a PC's power-on self test does.
#pragma once

#include <cstdint>

#include "platform/bios_keyboard.h"
#include "platform/bios_system.h"
#include "platform/bios_timer.h"
#include "platform/bios_video.h"

namespace electa::platform {

class Machine;

class Bios {
 public:
  // Fills the BIOS data area and installs the BIOS routines in the vector table.
  explicit Bios(Machine& machine);

 private:
  // Every vector to a do-nothing routine, then the hardware lines to routines that end an
  // interrupt nobody claimed.
  void InstallDefaultRoutines();

  Machine& machine_;
  BiosSystem system_;
  BiosTimer timer_;
  BiosKeyboard keyboard_;
  BiosVideo video_;
};

}  // namespace electa::platform
