// A device on the I/O port bus.
#pragma once

#include <cstdint>

namespace electa::platform {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

}  // namespace electa::platform
