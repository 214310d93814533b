// An 8250/16450 UART without FIFO, on eight ports from its base address.
//
// Its far side is a LineSide stream. Received bytes enter the receiver one at a time as the
// program takes them out of the receiver buffer, so the emulation itself never loses a byte;
// the transmitter hands each byte to the stream and stays busy while the stream cannot take
// it. The interrupt output reaches the controller only while OUT2 is set in modem control.
#pragma once

#include <cstdint>

#include "platform/port_device.h"
#include "platform/wiring.h"

namespace electa::platform {

class Machine;

class Uart : public PortDevice {
 public:
  Uart(Machine& machine, uint16_t base, int irq, LineSide* line);

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  // At each instruction boundary: take the next received byte if the receiver is free,
  // follow the modem inputs, offer a held byte to the line again.
  void Sync();

  uint16_t base() const { return base_; }
  int irq() const { return irq_; }
  LineSide* line() const { return line_; }

 private:
  Machine& machine_;
  uint16_t base_;
  int irq_;
  LineSide* line_;
};

}  // namespace electa::platform
