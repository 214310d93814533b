// The standard number text of reals and integers.
#include "runtime/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "harness/case_name.h"
#include "runtime/number_rule.h"
#include "runtime/run_time_error.h"

namespace electa::runtime {
namespace {

// Pins down the text Str gives a number and checks that ValSingle reads a float's text back. The
// argument's type picks the form: a float's exponent is marked E and a double's D, with at most 7
// and 16 digits before it. A number that is not negative starts with a blank where the minus would
// stand, and a fraction has no zero before its point. Values with no number text, infinity and
// NaN, throw.
struct SingleCase {
  float value;
  std::string text;
};
void PrintTo(const SingleCase& c, std::ostream* os) {
  *os << "as " << c.text;
}

class SingleTextTest : public ::testing::TestWithParam<SingleCase> {};

TEST_P(SingleTextTest, WritesTheStandardForm) {
  EXPECT_EQ(Str(GetParam().value), GetParam().text) << GetParam().value;
}

// 16777215 is 2^24 - 1, the last whole number written in full; one more gives 1.677722E+07. For
// fractions the places after the point count: .0001234 takes 7 and stays fixed, 0.00012345 would
// take 8 and becomes 1.2345E-04.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingleTextTest,
    ::testing::Values(SingleCase{0.0f, " 0"}, SingleCase{-0.0f, " 0"}, SingleCase{12.0f, " 12"},
                      SingleCase{-1.0f, "-1"}, SingleCase{45.0f, " 45"}, SingleCase{0.5f, " .5"},
                      SingleCase{-0.5f, "-.5"}, SingleCase{1.0f / 3.0f, " .3333333"},
                      SingleCase{2.0f / 3.0f, " .6666667"}, SingleCase{2.5f, " 2.5"},
                      SingleCase{0.1f, " .1"}, SingleCase{1234.5f, " 1234.5"},
                      SingleCase{1e7f, " 10000000"},
                      // Whole numbers the float holds exactly keep all their digits.
                      SingleCase{12345678.0f, " 12345678"}, SingleCase{16777215.0f, " 16777215"},
                      SingleCase{-16777215.0f, "-16777215"},
                      // Beyond that, 7 significant digits and the exponent form.
                      SingleCase{16777216.0f, " 1.677722E+07"}, SingleCase{1e20f, " 1E+20"},
                      SingleCase{-1.5e30f, "-1.5E+30"}, SingleCase{1234567.5f, " 1234568"},
                      SingleCase{12345678.5e-1f, " 1234568"},
                      // Small fractions: fixed while it takes no more than 7 digits.
                      SingleCase{0.001f, " .001"}, SingleCase{0.0001234f, " .0001234"},
                      SingleCase{0.00012345f, " 1.2345E-04"}, SingleCase{1e-8f, " 1E-08"},
                      SingleCase{1.0f / 300.0f, " 3.333333E-03"}),
    testing::CaseName{});

struct DoubleCase {
  double value;
  std::string text;
};
void PrintTo(const DoubleCase& c, std::ostream* os) {
  *os << "as " << c.text;
}

class DoubleTextTest : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleTextTest, WritesTheStandardForm) {
  EXPECT_EQ(Str(GetParam().value), GetParam().text) << GetParam().value;
}

// 9007199254740992 is 2^53 and its 16 digits are written out, while 1e16 has 17 and takes the
// exponent form. The literal 0.99999999999999999 is already exactly 1 once stored as a double.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleTextTest,
    ::testing::Values(DoubleCase{0.0, " 0"}, DoubleCase{999.0, " 999"}, DoubleCase{-2.0, "-2"},
                      DoubleCase{0.1, " .1"}, DoubleCase{1.0 / 3.0, " .3333333333333333"},
                      DoubleCase{12345678.9, " 12345678.9"},
                      DoubleCase{123456789012.0, " 123456789012"},
                      DoubleCase{9007199254740991.0, " 9007199254740991"},
                      DoubleCase{9007199254740992.0, " 9007199254740992"},
                      DoubleCase{1e16, " 1D+16"},
                      DoubleCase{12345678901234567.0, " 1.234567890123457D+16"},
                      DoubleCase{1e20, " 1D+20"}, DoubleCase{-2.5e-20, "-2.5D-20"},
                      DoubleCase{1e300, " 1D+300"}, DoubleCase{0.99999999999999999, " 1"}),
    testing::CaseName{});

TEST(NumberTextTest, IntegerFormHasTheBlankOrMinus) {
  EXPECT_EQ(Str(25), " 25");
  EXPECT_EQ(Str(0), " 0");
  EXPECT_EQ(Str(-5), "-5");
  // The lowest value of each width has no positive counterpart in its own type, so negating it
  // there to write the digits would overflow. The cast selects the 16-bit value.
  EXPECT_EQ(Str(int16_t(-32768)), "-32768");
  EXPECT_EQ(Str(INT32_MIN), "-2147483648");
}

TEST(NumberTextTest, TallyCountsSurviveAWriteAndARead) {
  // Exact equality is right here because whole counts up to 16777215 keep all their digits in the
  // text.
  for (float count : {0.0f, 1.0f, 999999.0f, 12345678.0f, 16777215.0f})
    EXPECT_EQ(ValSingle(Str(count)), count) << count;
  // Seven digits bring a fraction back only nearly: 1/3 is written .3333333, about 3E-8 off, where
  // the tolerance allows about 3E-7.
  for (float fraction : {0.5f, 1.0f / 3.0f, 1e-8f, 3.4e38f})
    EXPECT_NEAR(ValSingle(Str(fraction)), fraction, std::fabs(fraction) * 1e-6f);
}

TEST(NumberTextTest, InfinityAndNanAreOverflows) {
  EXPECT_THROW(Str(std::numeric_limits<float>::infinity()), RunTimeError);
  // std::nan returns a double, so this covers the double form and the line above the float form.
  EXPECT_THROW(Str(std::nan("")), RunTimeError);
}

}  // namespace
}  // namespace electa::runtime
