// The BIOS's system services: INT 11h (equipment word), INT 12h (memory size) and INT 15h,
// of which only C0h (system configuration) is served, from a configuration table in ROM.
#pragma once

#include <cstdint>

#include "platform/registers.h"

namespace electa::platform {

class Machine;

// Equipment word (0040:0010), as INT 11h returns it.
//
//   bits 5-4   initial video mode: 01b 40 x 25 colour, 10b 80 x 25 colour, 11b 80 x 25 mono
//   bits 11-9  number of serial ports (filled in by the machine once its UARTs are wired)
namespace equipment {
constexpr uint16_t kVideoMask = 0x0030;
constexpr uint16_t kColour80 = 0x0020;
constexpr uint16_t kMonochrome80 = 0x0030;
}  // namespace equipment

class BiosSystem {
 public:
  // Where an AT keeps its configuration table, and the model byte at the top of the ROM.
  static constexpr FarPtr kConfigurationTable{0xF000, 0xE6F5};
  static constexpr FarPtr kModelByte{0xF000, 0xFFFE};

  explicit BiosSystem(Machine& machine) : machine_(machine) {}

  // Equipment word, memory size and configuration table; INT 11h, 12h and 15h.
  void Install();

 private:
  void WriteConfigurationTable();
  void Service(Registers& regs);  // INT 15h

  Machine& machine_;
};

}  // namespace electa::platform
