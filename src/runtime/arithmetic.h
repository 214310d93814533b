// Real arithmetic with the runtime's faults: a division by zero is error 11, and a result
// beyond the type's range is an overflow (error 6) instead of an infinity.
#pragma once

namespace electa::runtime {

float Divide(float dividend, float divisor);
double Divide(double dividend, double divisor);
// A double result stored into a single-precision variable.
float ToSingle(double value);

}  // namespace electa::runtime
