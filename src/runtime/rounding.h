// Turning a real into a whole number as the runtime's conversions to integers do: to the
// nearest, halves to the even neighbour (12.5 gives 12, 37.5 gives 38, -2.5 gives -2); a
// result outside the integer's range is an overflow (error 6).
#pragma once

#include <cstdint>

namespace electa::runtime {

double RoundHalfEven(double value);
float RoundHalfEven(float value);

// 16-bit: -32768 to 32767.
int16_t CInt(double value);
// 32-bit: -2147483648 to 2147483647.
int32_t CLng(double value);

}  // namespace electa::runtime
