// The door's low-level library: the serial port driver and the local screen windows, which
// share the two channel blocks and one initialisation.
#pragma once

#include <array>
#include <functional>
#include <memory>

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
  LibraryState();
  LibraryState(const LibraryState&) = delete;
  LibraryState& operator=(const LibraryState&) = delete;

  std::array<ChannelBlock, 2> blocks;
  std::array<PortTableEntry, kPortCount + 1> port_table;  // entries 1..16
  bool initialised = false;

 private:
  // The blocks' receive and transmit rings, one allocation of the host's. Their bytes are
  // read only where the counts say they were written, so they are left as they come: zeroing
  // them would make all four rings' pages resident for every call, though a call fills one
  // transmit ring and a few bytes of one receive ring. The pages a call never writes are
  // never mapped, nor does a ring share a page with a record the call writes.
  std::unique_ptr<uint8_t[]> rings_;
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
