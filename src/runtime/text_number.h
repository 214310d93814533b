// The numeric-text rule of the drop files: leading spaces skipped, an optional sign, digits
// with an optional decimal point; reading stops at the first other character, and no digits
// give 0. Unlike the number rule there is no exponent, no &H and no blank inside the number:
// "-1" is -1, " 0" is 0, "2400 BAUD" is 2400, "1 2" is 1. A value beyond the result's range is
// an overflow (error 6).
#pragma once

#include <string_view>

namespace electa::runtime {

double TextNumber(std::string_view text);
// The same, rounded once from the decimal digits to single precision.
float TextNumberSingle(std::string_view text);

}  // namespace electa::runtime
