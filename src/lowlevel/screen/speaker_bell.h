// The window's bell: two tones on the PC speaker, through channel 2 of the 8253 timer and the
// speaker bits of port 61h.
#pragma once

#include <cstdint>

namespace electa::platform {
class Machine;
}

namespace electa::lowlevel {

class SpeakerBell {
 public:
  explicit SpeakerBell(platform::Machine& machine) : machine_(machine) {}

  void Sound();

 private:
  void Tone(uint16_t divisor);

  platform::Machine& machine_;
};

}  // namespace electa::lowlevel
