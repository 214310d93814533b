// The 8253/8254 programmable interval timer and the system control port 61h.
//
// Channel 0 drives interrupt line 0; its rate follows the machine clock, so the number of
// ticks that are due is computed from the time since the machine started rather than counted
// down. Channel 2 with port 61h bits 0 (gate) and 1 (speaker data) drives the speaker, which
// the host turns into the terminal bell or into nothing.
#pragma once

#include <cstdint>

#include "platform/machine_time.h"
#include "platform/port_device.h"
#include "platform/wiring.h"

namespace electa::platform {

constexpr uint32_t kPitHz = 1193182;

// Number of whole periods of a channel counting down from `divisor` in `elapsed`
// microseconds.
uint64_t PitPeriodsIn(MachineTime elapsed, uint32_t divisor);
// The least elapsed time that holds `periods` whole periods (PitPeriodsIn() reaches it).
MachineTime PitPeriodsEndAt(uint64_t periods, uint32_t divisor);

class Pit : public PortDevice {
 public:
  explicit Pit(Speaker* speaker) : speaker_(speaker) {}

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  // Channel 0 divisor; 0 is read as 65536, as the chip does.
  uint32_t channel0_divisor() const { return divisor_[0] ? divisor_[0] : 65536; }
  uint32_t channel2_divisor() const { return divisor_[2] ? divisor_[2] : 65536; }
  bool speaker_on() const { return (port61_ & 3) == 3; }
  // Number of channel 0 periods in `elapsed` microseconds.
  uint64_t TicksIn(MachineTime elapsed) const { return PitPeriodsIn(elapsed, channel0_divisor()); }

 private:
  void UpdateSpeaker();

  Speaker* speaker_;
  uint16_t divisor_[3] = {0, 0, 0};
  uint8_t access_[3] = {3, 3, 3};  // 1 low byte, 2 high byte, 3 low then high
  bool high_next_[3] = {false, false, false};
  uint8_t port61_ = 0;
  bool toggle_ = false;
  uint32_t tone_hz_ = 0;
};

}  // namespace electa::platform
