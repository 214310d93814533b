#include "platform/uart.h"

#include "platform/machine.h"

namespace electa::platform {

// Placeholder until the register model lands.
Uart::Uart(Machine& machine, uint16_t base, int irq, LineSide* line)
    : machine_(machine), base_(base), irq_(irq), line_(line) {}

uint8_t Uart::In(uint16_t) { return 0xFF; }
void Uart::Out(uint16_t, uint8_t) {}
void Uart::Sync() {}

}  // namespace electa::platform
