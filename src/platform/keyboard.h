// The BIOS keyboard buffer, filled from the host's key source and read through INT 16h.
#pragma once

#include <cstddef>
#include <deque>

#include "platform/wiring.h"

namespace electa::platform {

class Machine;

class Keyboard {
 public:
  // The BIOS buffer holds 15 keys; the host keeps the rest until there is room.
  static constexpr size_t kBufferKeys = 15;

  Keyboard(Machine& machine, KeySource* source) : machine_(machine), source_(source) {}

  // At each boundary: move keys from the host into the buffer while there is room.
  void Sync();
  bool Peek(PcKey& key) const;
  bool Take(PcKey& key);
  size_t pending() const { return buffer_.size(); }

 private:
  Machine& machine_;
  KeySource* source_;
  std::deque<PcKey> buffer_;
};

}  // namespace electa::platform
