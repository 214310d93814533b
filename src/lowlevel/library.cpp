/*
 * Cuts one allocation into four rings, a receive and a transmit ring for each block, and gives
 * both library halves the same state and initialisation.
 */
#include "lowlevel/library.h"

namespace electa::lowlevel {

LibraryState::LibraryState() : rings_(new uint8_t[blocks.size() * 2 * kRingSize]) {
  uint8_t* ring = rings_.get();
  for (ChannelBlock& block : blocks) {
    block.rx_buffer = ring;
    block.tx_buffer = ring + kRingSize;
    ring += 2 * kRingSize;
  }
}

Library::Library(platform::Machine& machine, runtime::Runtime& runtime)
    : serial_(machine, runtime, state_),
      windows_(machine, state_, [this] { serial_.Initialise(); }) {}

}  // namespace electa::lowlevel
