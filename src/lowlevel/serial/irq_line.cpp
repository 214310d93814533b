/*
 * Splits the lines at 8 to pick a controller, then works out the vector or mask bit from the
 * line's place on it.
 */
#include "lowlevel/serial/irq_line.h"

#include "platform/machine.h"

namespace electa::lowlevel {
namespace {

constexpr uint8_t kMasterVectorBase = 0x08;
constexpr uint8_t kSlaveVectorBase = 0x70;

uint16_t MaskPort(int line) {
  return line < 8 ? pic::kMasterMask : pic::kSlaveMask;
}
uint8_t MaskBit(int line) {
  return uint8_t(1u << (line & 7));
}

}  // namespace

uint8_t LineVector(int line) {
  return line < 8 ? uint8_t(kMasterVectorBase + line) : uint8_t(kSlaveVectorBase + line - 8);
}

void MaskLine(platform::Machine& machine, int line) {
  const uint16_t port = MaskPort(line);
  machine.Out(port, uint8_t(machine.In(port) | MaskBit(line)));
}

void UnmaskLine(platform::Machine& machine, int line) {
  const uint16_t port = MaskPort(line);
  machine.Out(port, uint8_t(machine.In(port) & ~MaskBit(line)));
  if (line >= 8) {
    machine.Out(pic::kMasterMask, uint8_t(machine.In(pic::kMasterMask) & ~pic::kCascadeBit));
  }
}

}  // namespace electa::lowlevel
