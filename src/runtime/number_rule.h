// The number rule: the value of the number at the start of a text. An optional sign, then
// digits with an optional decimal point and an optional exponent (E or D, with its own
// sign), or &H and hexadecimal digits, or &O (or & alone) and octal digits. Blanks, tabs and line
// feeds are ignored wherever they stand; reading stops at the first other character that cannot
// continue the number, and a text with no number at its start is 0. So "7 votes" is 7, "1 2" is 12
// and "abc" is 0.
//
// Hexadecimal and octal constants are integers: up to 16 bits they are signed 16-bit values
// (&HFFFF is -1), up to 32 bits signed 32-bit values; a longer one is an overflow (error 6),
// as is a decimal number beyond the result's range. One too small for it is 0.
#pragma once

#include <string_view>

namespace electa::runtime {

double Val(std::string_view text);
// The same, rounded once from the decimal digits to single precision.
float ValSingle(std::string_view text);
// Whether the text holds a number at its start at all: "7 votes" and "-.5" do, "abc", "&"
// and a text of blanks do not (each of those is 0 by the rule).
bool StartsWithNumber(std::string_view text);

}  // namespace electa::runtime
