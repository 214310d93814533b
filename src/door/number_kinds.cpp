/*
 * Turns text into a double and a double into a field's type without letting a large figure stop
 * the start-up. Held catches the overflow of the text conversion, and the To functions then clamp
 * to the target type. Chained, a huge run of digits becomes DBL_MAX, which ToInt16 makes 32767.
 */
#include "door/number_kinds.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "runtime/number_rule.h"
#include "runtime/rounding.h"
#include "runtime/run_time_error.h"
#include "runtime/text_number.h"

namespace electa::door {
namespace {

template <typename Integer>
Integer HeldWhole(double value) {
  // NaN goes first: it fails both limit tests below and would reach the integer cast, which is
  // undefined for it. Rounding precedes the limits, so for int16_t 32767.5 becomes 32768 and is
  // held at 32767.
  if (std::isnan(value)) return 0;
  const double whole = runtime::RoundHalfEven(value);
  constexpr double kLow = double(std::numeric_limits<Integer>::min());
  constexpr double kHigh = double(std::numeric_limits<Integer>::max());
  if (whole <= kLow) return std::numeric_limits<Integer>::min();
  if (whole >= kHigh) return std::numeric_limits<Integer>::max();
  return Integer(whole);
}

}  // namespace

int16_t ToInt16(double value) {
  return HeldWhole<int16_t>(value);
}

int32_t ToInt32(double value) {
  return HeldWhole<int32_t>(value);
}

float ToReal(double value) {
  if (std::isnan(value)) return 0;
  if (value >= double(FLT_MAX)) return FLT_MAX;
  if (value <= -double(FLT_MAX)) return -FLT_MAX;
  return float(value);
}

namespace {

// `read` of `text`, with an overflow held at the largest double of the sign the text starts
// with after its blanks.
template <typename Read>
double Held(std::string_view text, Read read) {
  try {
    return read(text);
  } catch (const runtime::RunTimeError& error) {
    // Other run-time errors still reach the caller.
    if (error.number() != runtime::error_number::kOverflow) throw;
    const size_t first = text.find_first_not_of(' ');
    const bool negative = first != std::string_view::npos && text[first] == '-';
    return negative ? -DBL_MAX : DBL_MAX;
  }
}

}  // namespace

double TextNumberHeld(std::string_view text) {
  return Held(text, [](std::string_view t) { return runtime::TextNumber(t); });
}

double ValHeld(std::string_view text) {
  return Held(text, [](std::string_view t) { return runtime::Val(t); });
}

float DigitAt(std::string_view text, size_t position) {
  // The test for 0 keeps position - 1 from wrapping round, as size_t is unsigned.
  if (position < 1 || position > text.size()) return 0;
  const char c = text[position - 1];
  return c >= '0' && c <= '9' ? float(c - '0') : 0;
}

}  // namespace electa::door
