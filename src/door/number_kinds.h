// A number read from a drop file or the command line, made to fit the field it goes to. The
// integer kinds round halves to even, as every conversion of the door does; every kind is
// held at its limits instead of raising an overflow, so a drop file with a figure too large
// for its field still lets the door start. A value that is not a number counts as 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace electa::door {

int16_t ToInt16(double value);
int32_t ToInt32(double value);
float ToReal(double value);

// The numeric-text rule (runtime::TextNumber) with a run of digits beyond a double's range
// held at the largest double of its sign.
double TextNumberHeld(std::string_view text);
// The number rule (runtime::Val) held the same way: a run of digits, or a hexadecimal or
// octal figure beyond 32 bits, gives the largest double of its sign.
double ValHeld(std::string_view text);

// The numeric value of the character at `position` (from 1) of a text, as the door reads a
// port digit: the digit, else 0 (also for a position past the end).
float DigitAt(std::string_view text, size_t position);

}  // namespace electa::door
