/*
 * Works out how one parameter of an "m" sequence changes a PC attribute byte. Single codes are
 * settled in the switch; the two colour ranges after it go through the colour table into their own
 * field, and the other bits stay. Nothing is kept between calls, so a run of parameters is applied
 * by passing each result into the next call.
 */
#include "lowlevel/screen/ansi_attribute.h"

#include <array>

namespace electa::lowlevel {
namespace {

constexpr uint8_t kNormal = 0x07;
constexpr uint8_t kForeground = 0x07;
constexpr uint8_t kIntensity = 0x08;
constexpr uint8_t kBackground = 0x70;
constexpr uint8_t kBlink = 0x80;
constexpr uint8_t kBlue = 1;

// Bits 0 and 2 of the index trade places: 1 gives 4 and 3 gives 6, while 0, 2, 5 and 7 stay.
constexpr std::array<uint8_t, 8> kPcColourOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

uint8_t WithForeground(uint8_t attribute, uint8_t colour) {
  return uint8_t((attribute & ~kForeground) | colour);
}

// The colour must be 0 to 7, as a higher one would spill into the blink bit.
uint8_t WithBackground(uint8_t attribute, uint8_t colour) {
  return uint8_t((attribute & ~kBackground) | (colour << 4));
}

}  // namespace

uint8_t PcColourOfAnsi(uint16_t ansi_colour) {
  return kPcColourOfAnsi[ansi_colour & 7];
}

uint8_t ApplyAnsiAttribute(uint8_t attribute, uint16_t parameter) {
  switch (parameter) {
    case 0:
      return kNormal;
    case 1:
      return uint8_t(attribute | kIntensity);
    case 2:
      return uint8_t(attribute & ~kIntensity);
    case 4:
      // Underline has no form on a colour screen: it shows as blue, as the adapter would.
      return WithForeground(attribute, kBlue);
    case 5:
      return uint8_t(attribute | kBlink);
    case 7: {
      // Inverse swaps only the colour fields; intensity and blink stay where they are.
      const uint8_t foreground = attribute & kForeground;
      const uint8_t background = uint8_t((attribute & kBackground) >> 4);
      // Both fields are read before either is replaced: 1Eh (background 1, intensity, foreground
      // 6) becomes 69h.
      return WithBackground(WithForeground(attribute, background), foreground);
    }
    case 8:
      return 0x00;
    default:
      break;
  }
  if (parameter >= 30 && parameter <= 37) {
    return WithForeground(attribute, PcColourOfAnsi(uint16_t(parameter - 30)));
  }
  if (parameter >= 40 && parameter <= 47) {
    return WithBackground(attribute, PcColourOfAnsi(uint16_t(parameter - 40)));
  }
  return attribute;
}

}  // namespace electa::lowlevel
