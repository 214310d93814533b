// The number rule and the numeric-text rule of the drop files.
#include "runtime/number_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "harness/case_name.h"
#include "harness/run_time_error_of.h"
#include "runtime/run_time_error.h"
#include "runtime/text_number.h"

namespace electa::runtime {
namespace {

using testing::ErrorOf;

// Pins down two rules for reading a number from the front of a text. Val passes over blanks and
// tabs even between digits and knows exponents and & constants; TextNumber skips leading blanks,
// then takes a sign, digits and one point and stops at anything else. Text without a number gives
// 0 under both, so StartsWithNumber exists to tell that from a written 0. The Single forms return
// a float and have a float's narrower range.
struct NumberCase {
  std::string text;
  double value;
};
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << "of \"" << c.text << '"';
}

class ValTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ValTest, ReadsTheNumberAtTheStart) {
  EXPECT_EQ(Val(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Reading stops where the text no longer fits, and what was read so far counts: "1E+" has no
// exponent digits and stays 1, "&18" is octal and ends before the 8. &HFFFF fits 16 bits and is
// taken as signed, 65535 - 65536 = -1, while &H10000 needs a 17th bit and stays 65536; &HFFFFFFFF
// is -1 again as a 32-bit value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValTest,
    ::testing::Values(
        // Counts as the tally file holds them, and what a hand-edited one may hold.
        NumberCase{" 12", 12}, NumberCase{"0", 0}, NumberCase{"2.5", 2.5}, NumberCase{"7 votes", 7},
        NumberCase{"1 2", 12}, NumberCase{"VOSK", 0}, NumberCase{"", 0}, NumberCase{"   ", 0},
        NumberCase{"\t\n 42", 42}, NumberCase{"4\t2", 42}, NumberCase{"-3", -3},
        NumberCase{"+3", 3}, NumberCase{"- 3", -3}, NumberCase{"--3", 0}, NumberCase{"3-", 3},
        NumberCase{".5", 0.5}, NumberCase{"5.", 5}, NumberCase{".", 0}, NumberCase{"1.2.3", 1.2},
        NumberCase{"12abc", 12},
        // Exponents, E or D, signs and blanks inside.
        NumberCase{"1E3", 1000}, NumberCase{"1e3", 1000}, NumberCase{"2D2", 200},
        NumberCase{"25E-1", 2.5}, NumberCase{"1E+2", 100}, NumberCase{"1E 2", 100},
        NumberCase{"1E", 1}, NumberCase{"1E+", 1}, NumberCase{"1E2E3", 100},
        // Hexadecimal and octal constants, 16-bit signed when they fit.
        NumberCase{"&H1F", 31}, NumberCase{"&h3f8", 1016}, NumberCase{"&HFFFF", -1},
        NumberCase{"&H10000", 65536}, NumberCase{"&HFFFFFFFF", -1}, NumberCase{"&O17", 15},
        NumberCase{"&o17", 15}, NumberCase{"&17", 15}, NumberCase{"&18", 1}, NumberCase{"&H", 0},
        NumberCase{"&", 0}, NumberCase{"& H 1 F", 31}, NumberCase{"&HG", 0}),
    testing::CaseName{});

TEST(ValTest, TinyNumbersAreZeroAndHugeOnesOverflow) {
  EXPECT_EQ(Val("1E-400"), 0);
  EXPECT_EQ(Val("0.0000E999"), 0);  // zero stays zero whatever the exponent
  // The range is judged on the whole number, not on the exponent alone: 99999999999999E300 is
  // about 1E314, above a double's 1.8E308. &H100000000 needs 33 bits.
  for (const char* text : {"1E400", "&H100000000", "99999999999999E300"})
    EXPECT_EQ(ErrorOf([&] { Val(text); }), error_number::kOverflow) << text;
}

TEST(ValTest, SingleRoundsOnceFromTheDigitsAndOverflowsItsOwnRange) {
  EXPECT_EQ(ValSingle("0.1"), 0.1f);
  // 16777217 is 2^24 + 1, midway between the floats 16777216 and 16777218; the tie goes to the
  // even one.
  EXPECT_EQ(ValSingle("16777217"), 16777216.0f);
  EXPECT_EQ(ValSingle("1E-50"), 0.0f);
  // 1E39 fits a double but not a float, whose limit is about 3.4E38, so the same text overflows
  // only in ValSingle.
  EXPECT_EQ(Val("1E39"), 1e39);
  EXPECT_THROW(ValSingle("1E39"), RunTimeError);
}

// What holds a number at all, as against a text that is 0 only because it holds none.
TEST(ValTest, TellsATextWithANumberFromOneWithout) {
  for (const char* text : {" 12", "0", "7 votes", "-3", "- 3", ".5", "+.5", "1 2", "&H1F", "&17",
                           "& H 1 F", "\t\n 42"}) {
    EXPECT_TRUE(StartsWithNumber(text)) << '"' << text << '"';
  }
  // A sign, point or prefix is not enough without a digit valid for it: "&8" fails because 8 is no
  // octal digit.
  for (const char* text : {"", "   ", "x y z", "VOSK", "--3", ".", "-", "&", "&H", "&HG", "&8"})
    EXPECT_FALSE(StartsWithNumber(text)) << '"' << text << '"';
}

class TextNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TextNumberTest, ReadsSignDigitsAndPointOnly) {
  EXPECT_EQ(TextNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// "1E3" stops at the E and gives 1, and a tab is not skipped as a blank is, so "\t5" gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextNumberTest,
    ::testing::Values(NumberCase{"-1", -1}, NumberCase{" 0", 0}, NumberCase{"   2400", 2400},
                      NumberCase{"2400 BAUD,N,8,1", 2400}, NumberCase{"1 2", 1},
                      NumberCase{"Loca", 0}, NumberCase{"", 0}, NumberCase{"-", 0},
                      NumberCase{"+5", 5}, NumberCase{"12.75", 12.75}, NumberCase{".5", 0.5},
                      NumberCase{"1E3", 1}, NumberCase{"&H10", 0}, NumberCase{"\t5", 0},
                      NumberCase{"3.4.5", 3.4}, NumberCase{"-0", 0},
                      // What the number rule reads on but this rule does not.
                      NumberCase{"1D3", 1}, NumberCase{"- 5", 0}, NumberCase{"1\t2", 1},
                      NumberCase{"7\n8", 7}, NumberCase{"&O17", 0}),
    testing::CaseName{});

TEST(TextNumberTest, TinyFractionsAreZeroAndHugeWholesOverflow) {
  // 45 zeros and a 1 make 1E-46, too small for the smallest float, about 1.4E-45.
  EXPECT_EQ(TextNumberSingle("." + std::string(45, '0') + "1"), 0.0f);
  EXPECT_EQ(TextNumber("-." + std::string(330, '0') + "1"), 0.0);
  EXPECT_THROW(TextNumberSingle("1" + std::string(40, '0')), RunTimeError);
  EXPECT_THROW(TextNumber("1" + std::string(320, '0')), RunTimeError);
}

TEST(TextNumberTest, NegativeZeroIsPlainZero) {
  // -0.0 compares equal to 0.0, so only the sign bit can show the difference.
  EXPECT_FALSE(std::signbit(TextNumber("-0")));
  EXPECT_EQ(TextNumberSingle("19200"), 19200.0f);
}

}  // namespace
}  // namespace electa::runtime
