// Rounding to whole numbers (halves to even), its overflow, and the arithmetic faults.
#include "runtime/rounding.h"

#include <gtest/gtest.h>

#include <cmath>

#include "harness/case_name.h"
#include "harness/run_time_error_of.h"
#include "runtime/arithmetic.h"
#include "runtime/run_time_error.h"

namespace electa::runtime {
namespace {

using testing::ErrorOf;

// Checks rounding to whole numbers, division and narrowing to float, with the error raised when a
// result does not fit. One table drives both forms of RoundHalfEven as well as CInt and CLng, so
// they must agree on each case; its values therefore have to fit 16 bits. The remaining tests work
// at the limits and compare the number of the error caught by ErrorOf.
struct RoundCase {
  double value;
  double rounded;
};
void PrintTo(const RoundCase& c, std::ostream* os) {
  *os << c.value << " to " << c.rounded;
}

class RoundHalfEvenTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEvenTest, RoundsToNearestAndHalvesToEven) {
  const RoundCase& c = GetParam();
  // For -0.5 this accepts a result of -0.0 too, since it equals 0.
  EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
  EXPECT_EQ(RoundHalfEven(float(c.value)), float(c.rounded)) << c.value;
  EXPECT_EQ(CInt(c.value), int16_t(c.rounded)) << c.value;
  EXPECT_EQ(CLng(c.value), int32_t(c.rounded)) << c.value;
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundHalfEvenTest,
                         ::testing::Values(RoundCase{12.5, 12}, RoundCase{37.5, 38},
                                           RoundCase{62.5, 62}, RoundCase{87.5, 88},
                                           RoundCase{0.5, 0}, RoundCase{1.5, 2}, RoundCase{-0.5, 0},
                                           RoundCase{-1.5, -2}, RoundCase{-2.5, -2},
                                           RoundCase{2.4999, 2}, RoundCase{2.5001, 3},
                                           RoundCase{-2.6, -3}, RoundCase{33.33333, 33},
                                           RoundCase{19200, 19200}, RoundCase{0, 0}),
                         testing::CaseName{});

TEST(RoundingTest, CIntOverflowsOutsideSixteenBits) {
  // The range applies after rounding: 32767.4 is above the limit but becomes 32767.
  EXPECT_EQ(CInt(32767.4), 32767);
  EXPECT_EQ(CInt(-32768.5), -32768);  // halves to the even -32768
  // The tie goes to the even 32768, which no longer fits.
  EXPECT_EQ(ErrorOf([] { CInt(32767.5); }), error_number::kOverflow);
  EXPECT_EQ(ErrorOf([] { CInt(-32768.6); }), error_number::kOverflow);
  // NaN is neither below nor above a bound, so a plain range comparison would not catch it.
  EXPECT_EQ(ErrorOf([] { CInt(std::nan("")); }), error_number::kOverflow);
}

TEST(RoundingTest, CLngOverflowsOutsideThirtyTwoBits) {
  EXPECT_EQ(CLng(2147483647.4), 2147483647);
  EXPECT_EQ(CLng(115200), 115200);
  EXPECT_EQ(ErrorOf([] { CLng(2147483647.5); }), error_number::kOverflow);
  EXPECT_EQ(ErrorOf([] { CLng(-2147483649.0); }), error_number::kOverflow);
}

TEST(ArithmeticTest, DivisionByZeroAndOverflowAreRunTimeErrors) {
  EXPECT_EQ(Divide(3.0f, 4.0f), 0.75f);
  EXPECT_EQ(ErrorOf([] { Divide(1.0f, 0.0f); }), error_number::kDivisionByZero);
  // 0/0 counts as division by zero, not as overflow, although floating-point arithmetic would give
  // NaN.
  EXPECT_EQ(ErrorOf([] { Divide(0.0, 0.0); }), error_number::kDivisionByZero);
  // The quotient is 3E41, beyond a float's 3.4E38, though both operands fit.
  EXPECT_EQ(ErrorOf([] { Divide(3e38f, 1e-3f); }), error_number::kOverflow);
  EXPECT_EQ(ToSingle(0.1), 0.1f);
  EXPECT_EQ(ErrorOf([] { ToSingle(1e39); }), error_number::kOverflow);
}

}  // namespace
}  // namespace electa::runtime
