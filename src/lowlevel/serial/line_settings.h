// The driver's rate codes and line formats: which BaudCode values it knows, the divisor
// latch value of each, and the line control byte for a parity, stop-bit and data-bit choice.
#pragma once

#include <cstdint>

namespace electa::lowlevel {

// The divisor for a BaudCode: the rate itself up to 19200, and -384, -576 and -1152 for
// 38400, 57600 and 115200 (the rate over 100, negated, to fit a signed 16-bit argument).
// False for a code outside the table.
bool DivisorForBaudCode(int baud_code, uint16_t& divisor);

// Parity 0 none, 1 odd, 2 even, 3 mark, 4 space; the caller has checked the ranges.
uint8_t LineControlByte(int parity, int stop_bits, int data_bits);

}  // namespace electa::lowlevel
