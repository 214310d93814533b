#include "platform/pit.h"

namespace electa::platform {
namespace {
__extension__ typedef __int128 Wide;  // products of microseconds and the PIT rate
}  // namespace

uint64_t PitPeriodsIn(MachineTime elapsed, uint32_t divisor) {
  if (elapsed <= 0) return 0;
  // elapsed [us] * 1193182 / divisor / 1e6, in integers without overflow for centuries.
  const Wide num = Wide(elapsed) * kPitHz;
  return uint64_t(num / (Wide(divisor) * kMicrosPerSecond));
}

MachineTime PitPeriodsEndAt(uint64_t periods, uint32_t divisor) {
  const Wide num = Wide(periods) * divisor * kMicrosPerSecond;
  return MachineTime((num + kPitHz - 1) / kPitHz);
}

uint8_t Pit::In(uint16_t port) {
  if (port == 0x61) {
    // Bits 4 (refresh) and 5 (timer 2 output) change from read to read, so loops that wait
    // on them end.
    toggle_ = !toggle_;
    return uint8_t((port61_ & 0x0F) | (toggle_ ? 0x30 : 0x00));
  }
  // The mode register is write-only: nothing drives the bus, which reads FFh.
  if (port == 0x43) return 0xFF;
  return 0;  // counter read-back is not used
}

void Pit::Out(uint16_t port, uint8_t value) {
  if (port == 0x43) {
    const int channel = value >> 6;
    if (channel == 3) return;  // read-back command
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) return;  // counter latch
    access_[channel] = access;
    high_next_[channel] = access == 2;
    return;
  }
  if (port == 0x61) {
    port61_ = value;
    UpdateSpeaker();
    return;
  }
  if (port < 0x40 || port > 0x42) return;
  const int channel = port - 0x40;
  uint16_t& d = divisor_[channel];
  if (high_next_[channel]) {
    d = uint16_t((d & 0x00FF) | (value << 8));
  } else {
    d = uint16_t((access_[channel] == 3 ? (d & 0xFF00) : 0) | value);
  }
  if (access_[channel] == 3) high_next_[channel] = !high_next_[channel];
  if (channel == 2) UpdateSpeaker();
}

void Pit::UpdateSpeaker() {
  const uint32_t hz = speaker_on() ? kPitHz / channel2_divisor() : 0;
  if (hz == tone_hz_) return;
  tone_hz_ = hz;
  if (speaker_) speaker_->Tone(hz);
}

}  // namespace electa::platform
