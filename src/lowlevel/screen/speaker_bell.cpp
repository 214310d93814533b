#include "lowlevel/screen/speaker_bell.h"

#include "platform/machine.h"

namespace electa::lowlevel {
namespace {

constexpr uint16_t kTimerControlPort = 0x43;
constexpr uint16_t kChannel2Port = 0x42;
constexpr uint16_t kSystemControlPort = 0x61;

// Channel 2, low byte then high byte, mode 3 (square wave), binary count.
constexpr uint8_t kChannel2SquareWave = 0xB6;
// Port 61h bit 0 gates channel 2, bit 1 connects its output to the speaker.
constexpr uint8_t kSpeakerOn = 0x03;

constexpr uint16_t kHighTone = 0x0F00;  // about 311 Hz
constexpr uint16_t kLowTone = 0x2800;   // about 117 Hz
constexpr uint32_t kToneLoops = 21'521;
constexpr uint32_t kPauseLoops = 65'536;

// The bell times itself by counting, as the door always has. The count touches no port and
// takes no time worth the name here; the host speaker hears the tones from the port writes.
void BusyLoop(uint32_t iterations) {
  uint32_t count = 0;
  while (count < iterations)
    ++count;
}

}  // namespace

void SpeakerBell::Tone(uint16_t divisor) {
  machine_.Out(kTimerControlPort, kChannel2SquareWave);
  machine_.Out(kChannel2Port, uint8_t(divisor & 0xFF));
  machine_.Out(kChannel2Port, uint8_t(divisor >> 8));
  const uint8_t previous = machine_.In(kSystemControlPort);
  machine_.Out(kSystemControlPort, uint8_t(previous | kSpeakerOn));
  BusyLoop(kToneLoops);
  machine_.Out(kSystemControlPort, previous);
}

void SpeakerBell::Sound() {
  Tone(kHighTone);
  BusyLoop(kPauseLoops);
  BusyLoop(kPauseLoops);
  Tone(kLowTone);
}

}  // namespace electa::lowlevel
