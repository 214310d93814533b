// The standard number text, as the runtime writes a number into a text or a file: a blank
// for 0 or more or a minus sign, then the digits, without trailing zeros, without a decimal
// point for whole numbers and without a zero before the point of a fraction (" .5").
//
// Reals keep at most 7 significant digits in single precision and 16 in double. A whole
// number that the type holds exactly (below 2^24 for a float, 2^53 for a double) is written
// with all its digits, so a count of 12345678 survives a write and a read. Other numbers use
// the fixed form when it needs no more digits than the precision, else the exponent form:
// " 1.234568E+07", " 1E-08"; a double writes D instead of E (" 1D+20").
//
// No trailing blank is added: the writers of the data files add what their format wants.
#pragma once

#include <cstdint>
#include <string>

namespace electa::runtime {

std::string Str(float value);
std::string Str(double value);
// The integer form: " 25", " 0", "-5".
std::string Str(int32_t value);
// The standard text without the blank before 0 and up: "25", "-5", ".5".
std::string TrimmedStr(float value);

}  // namespace electa::runtime
