/*
 * Rings on the change from silence to sound.
 */
#include "host/console/terminal_bell.h"

namespace electa::host {

void TerminalBell::Tone(uint32_t hz) {
  const bool starts = hz != 0 && !sounding_;
  sounding_ = hz != 0;
  if (!starts) return;
  const platform::MachineTime now = clock_.Now();
  // Without rang_, a tone near clock zero would stay silent.
  if (rang_ && now - last_ring_ < kQuietAfterRing) return;
  rang_ = true;
  last_ring_ = now;
  if (ring_) ring_();
}

}  // namespace electa::host
