/*
 * Rounds by taking the floor and looking at what is left over; the integer conversions add a range
 * check before they cast.
 */
#include "runtime/rounding.h"

#include <cmath>

#include "runtime/run_time_error.h"

namespace electa::runtime {
namespace {

template <typename T>
T HalfEven(T value) {
  const T below = std::floor(value);
  const T rest = value - below;  // exact: both lie within one unit of each other
  if (rest > T(0.5)) return below + T(1);
  if (rest < T(0.5)) return below;
  // An exact half goes to the even neighbour: -2.5 has floor -3 and rest 0.5, fmod gives -1, so
  // the result is -2.
  return std::fmod(below, T(2)) == T(0) ? below : below + T(1);
}

double RoundInRange(double value, double low, double high) {
  // NaN would pass the range check below, as its comparisons are all false.
  if (std::isnan(value)) throw RunTimeError(error_number::kOverflow);
  const double whole = HalfEven(value);
  // The rounded value is tested, so for CInt 32767.4 passes as 32767 while 32767.5 becomes 32768
  // and overflows.
  if (whole < low || whole > high) throw RunTimeError(error_number::kOverflow);
  return whole;
}

}  // namespace

double RoundHalfEven(double value) {
  return HalfEven(value);
}

float RoundHalfEven(float value) {
  return HalfEven(value);
}

int16_t CInt(double value) {
  return int16_t(RoundInRange(value, -32768.0, 32767.0));
}

int32_t CLng(double value) {
  return int32_t(RoundInRange(value, -2147483648.0, 2147483647.0));
}

}  // namespace electa::runtime
