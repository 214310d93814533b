// Fixed-width text fields.
#include "runtime/fixed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace electa::runtime {
namespace {

// Checks that a fixed-width field has its full width at all times: zero bytes at first, then the
// stored text padded with blanks or cut.
TEST(FixedTextTest, IsZeroBytesUntilSomethingIsStored) {
  FixedText<5> field;
  EXPECT_EQ(field.text(), std::string(5, '\0'));
}

TEST(FixedTextTest, PadsWithBlanksOrCutsToItsWidth) {
  FixedText<24> city;
  city = "SPRINGFIELD";
  EXPECT_EQ(city.text(), "SPRINGFIELD" + std::string(13, ' '));
  city = "A CITY NAME OF THIRTY-TWO BYTES.";
  EXPECT_EQ(city.text(), "A CITY NAME OF THIRTY-TW");
  city = "";
  EXPECT_EQ(city.text(), std::string(24, ' '));

  FixedText<12> password("MARZIPANE");
  const std::string& read = password;
  EXPECT_EQ(read, "MARZIPANE   ");
}

TEST(FixedTextTest, KeepsZeroBytesAndCodePage437BytesAsGiven) {
  FixedText<4> field;
  // The explicit length 3 keeps the zero byte, which would otherwise end the literal. Only the
  // fourth byte is padding.
  field = std::string("\x01\0\xE1", 3);
  EXPECT_EQ(field.text(), std::string("\x01\0\xE1 ", 4));
}

}  // namespace
}  // namespace electa::runtime
