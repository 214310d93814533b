// The door's low-level library: the serial port driver and the local screen windows, which
// share the two channel blocks and one initialisation.
#pragma once

#include <array>
#include <functional>

#include "lowlevel/channel_block.h"
#include "lowlevel/screen/window_library.h"
#include "lowlevel/serial/serial_driver.h"

namespace electa::platform {
class Machine;
}
namespace electa::runtime {
class Runtime;
}

namespace electa::lowlevel {

// State shared by both halves of the library.
struct LibraryState {
  std::array<ChannelBlock, 2> blocks;
  std::array<PortTableEntry, kPortCount + 1> port_table;  // entries 1..16
  bool initialised = false;
};

class Library {
 public:
  Library(platform::Machine& machine, runtime::Runtime& runtime);

  SerialDriver& serial() { return serial_; }
  WindowLibrary& windows() { return windows_; }
  LibraryState& state() { return state_; }

 private:
  LibraryState state_;
  SerialDriver serial_;
  WindowLibrary windows_;
};

}  // namespace electa::lowlevel
