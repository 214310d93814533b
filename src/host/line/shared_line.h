// One stream behind several UARTs, as `--com=stdio` wires every standard port to the
// caller's connection while the door opens only the one its drop file names. Each UART gets
// a port of its own. The first port the program uses (sends on, or programs a rate or frame
// for) owns the stream's input, so the receivers of the ports it never opens cannot take a
// byte of it; what the caller sends before that waits in the stream. DTR and RTS are no sign
// of use: every port comes out of its power-on test with them on.
#pragma once

#include <memory>
#include <vector>

#include "platform/wiring.h"

namespace electa::host {

class SharedLine {
 public:
  explicit SharedLine(platform::LineSide& stream);
  ~SharedLine();

  // A new port on the stream, owned by this object.
  platform::LineSide* AddPort();

 private:
  class Port;

  platform::LineSide& stream_;
  std::vector<std::unique_ptr<Port>> ports_;
  Port* owner_ = nullptr;
};

}  // namespace electa::host
