// The BIOS keyboard buffer, filled from the host's key source and read through INT 16h.
//
// The buffer is the BIOS's own ring in its data area: words of character code (low byte) and
// scan code (high byte) between the start and end pointers at 0040:0080 and 0040:0082, taken
// at the head (0040:001A) and stored at the tail (0040:001C), all offsets in segment 0040h.
// Programs that empty the buffer by setting the head to the tail therefore work as on a PC.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wiring.h"

namespace electa::platform {

class Machine;

class Keyboard {
 public:
  // The BIOS buffer holds 15 keys; the host keeps the rest until there is room.
  static constexpr size_t kBufferKeys = 15;

  // Sets up the empty ring in the BIOS data area.
  Keyboard(Machine& machine, KeySource* source);

  // At each boundary: move keys from the host into the buffer while there is room; true
  // when one came.
  bool Sync();
  bool Peek(PcKey& key) const;
  bool Take(PcKey& key);
  // Puts a key at the end of the buffer, as a keystroke would (INT 16h 05h); false when full.
  bool Store(PcKey key);
  size_t pending() const;

 private:
  struct Ring {
    uint16_t start, end;  // offsets in segment 0040h; end is one past the last slot
  };
  Ring Bounds() const;
  uint16_t Next(uint16_t offset) const;

  Machine& machine_;
  KeySource* source_;
};

}  // namespace electa::platform
