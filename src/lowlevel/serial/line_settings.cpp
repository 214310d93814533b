#include "lowlevel/serial/line_settings.h"

#include <array>
#include <cstddef>

namespace electa::lowlevel {
namespace {

constexpr uint32_t kClockOverSixteen = 115200;  // 1.8432 MHz crystal / 16

// The codes up to 19200 are the rates themselves, in the driver's table order.
constexpr int kPlainRates[] = {50,   75,   110,  134,  150,  300,   600,  1200,
                               1800, 2000, 2400, 4800, 9600, 14400, 19200};

// Above that the code is the rate over 100, negated, to fit a signed 16-bit argument.
struct FastRate {
  int baud_code;
  uint16_t divisor;
};
constexpr FastRate kFastRates[] = {{-384, 3}, {-576, 2}, {-1152, 1}};

// Line control bits 5-3 for parity 0 to 4: none, odd, even, mark, space.
constexpr std::array<uint8_t, 5> kParityBits = {0x00, 0x08, 0x18, 0x28, 0x38};

}  // namespace

bool DivisorForBaudCode(int baud_code, uint16_t& divisor) {
  for (const int rate : kPlainRates) {
    if (rate == baud_code) {
      divisor = uint16_t(kClockOverSixteen / uint32_t(rate));
      return true;
    }
  }
  for (const FastRate& rate : kFastRates) {
    if (rate.baud_code == baud_code) {
      divisor = rate.divisor;
      return true;
    }
  }
  return false;
}

uint8_t LineControlByte(int parity, int stop_bits, int data_bits) {
  return uint8_t((data_bits - 5) + (stop_bits - 1) * 4 + kParityBits[std::size_t(parity)]);
}

}  // namespace electa::lowlevel
