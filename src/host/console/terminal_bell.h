// The PC speaker as the terminal's bell: one ring when a tone starts. The door's bell is
// two tones in quick succession; within half a second they ring once.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/machine_time.h"
#include "platform/wiring.h"

namespace electa::host {

class TerminalBell : public platform::Speaker {
 public:
  static constexpr platform::MachineTime kQuietAfterRing = 500'000;

  TerminalBell(platform::Clock& clock, std::function<void()> ring)
      : clock_(clock), ring_(std::move(ring)) {}

  void Tone(uint32_t hz) override;

 private:
  platform::Clock& clock_;
  std::function<void()> ring_;
  bool sounding_ = false;
  bool rang_ = false;
  platform::MachineTime last_ring_ = 0;
};

}  // namespace electa::host
