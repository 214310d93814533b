// The PC's four standard serial ports: the address and interrupt line of COM1 to COM4. The
// machine lists a UART at one of these addresses in the BIOS data area, the door's serial
// driver starts its port table with them, and the host wires --com and --comN to them.
#pragma once

#include <array>
#include <cstdint>

namespace electa::platform {

struct ComPort {
  uint16_t base;
  uint8_t irq;
};

inline constexpr std::array<ComPort, 4> kComPorts = {
    {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};

}  // namespace electa::platform
