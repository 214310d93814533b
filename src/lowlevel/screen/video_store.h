// Stores into text video memory for one window: a cell is the character, then its attribute.
// On a colour adapter without EGA or VGA every store waits for a horizontal retrace first,
// so the adapter shows no snow.
#pragma once

#include <cstddef>
#include <cstdint>

namespace electa::platform {
class Machine;
}

namespace electa::lowlevel {

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
};

class VideoStore {
 public:
  // `retrace_port` is the CRT status port to wait on, or 0 for no waits.
  VideoStore(platform::Machine& machine, uint16_t segment, uint16_t retrace_port);

  void Store(uint16_t offset, Cell cell);
  // Whether stores go in without waiting for a retrace.
  bool StoresFreely() const { return retrace_port_ == 0; }
  // `count` cells from `offset` on, each character with `attribute`: the same stores as
  // that many calls of Store, in the same order.
  void StoreRun(uint16_t offset, const uint8_t* characters, size_t count, uint8_t attribute);
  Cell Read(uint16_t offset) const;

 private:
  void WaitForRetrace();
  uint32_t Linear(uint16_t offset) const;

  platform::Machine& machine_;
  uint16_t segment_;
  uint16_t retrace_port_;
};

}  // namespace electa::lowlevel
