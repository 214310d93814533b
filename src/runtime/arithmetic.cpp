/*
 * Does checked real division and narrowing; both Divide overloads share one template.
 */
#include "runtime/arithmetic.h"

#include <cmath>

#include "runtime/run_time_error.h"

namespace electa::runtime {
namespace {

template <typename T>
T CheckedQuotient(T dividend, T divisor) {
  // Tested first, since x/0 gives an infinity or NaN that the check below would call an overflow.
  if (divisor == T(0)) throw RunTimeError(error_number::kDivisionByZero);
  const T quotient = dividend / divisor;
  if (!std::isfinite(quotient)) throw RunTimeError(error_number::kOverflow);
  return quotient;
}

}  // namespace

float Divide(float dividend, float divisor) {
  return CheckedQuotient(dividend, divisor);
}

double Divide(double dividend, double divisor) {
  return CheckedQuotient(dividend, divisor);
}

float ToSingle(double value) {
  const float single = float(value);
  // 1e39, for example, exceeds a float's range of about 3.4e38.
  if (!std::isfinite(single)) throw RunTimeError(error_number::kOverflow);
  return single;
}

}  // namespace electa::runtime
