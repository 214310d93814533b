// A line side the host opened for a LINK: the stream a UART's far side is, the descriptors
// the idle waiter watches for it, and a last drain of its output when the run ends. Each
// kind (descriptors, a serial device, a telnet or UTF-8 layer over another) is one of these,
// so the session treats them alike.
#pragma once

#include "host/waitable.h"
#include "platform/wiring.h"

namespace electa::host {

class StreamLine : public platform::LineSide, public Waitable {
 public:
  // At the end of the run: writes what is buffered, waiting up to `timeout_ms` for a far
  // end that reads slowly.
  virtual void Drain(int timeout_ms) = 0;
};

}  // namespace electa::host
