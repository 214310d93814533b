/*
 * Feeds the UTF-8 decoder whole texts and single bytes and checks what it makes of the faults in
 * them. DecodeUtf8 runs under both policies over one table, which holds the replaced text and
 * whether strict decoding accepts the bytes. The other tests drive Utf8Decoder one byte at a time
 * and check when it holds an unfinished sequence.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace electa::base {
namespace {

TEST(Utf8, WholeTextIsRefusedAtItsFirstFaultOrHasEachFaultReplaced) {
  constexpr char32_t R = kReplacementCharacter;
  struct Case {
    const char* what;
    std::string text;
    std::u32string replaced;  // under kReplace; kStrict refuses all but the valid ones
    bool valid;
  };
  // How many replacements come out is part of each case: no byte of C0 AF FF can start or continue
  // a sequence, so it gives three, while the three bytes of E0 81 81 have the shape of one
  // sequence and give one.
  const Case cases[] = {
      {"ASCII", "Caf", U"Caf", true},
      {"two, three and four bytes", "\xC3\xA9\xE2\x96\x88\xF0\x9F\x98\x80",
       U"\u00E9\u2588\U0001F600", true},
      {"the highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", true},
      {"a stray continuation byte",
       "a\x80"
       "b",
       {U'a', R, U'b'},
       false},
      {"a lead byte UTF-8 never uses", "\xC0\xAF\xFF", {R, R, R}, false},
      {"an overlong form", "\xE0\x81\x81", {R}, false},
      {"a surrogate", "\xED\xA0\x80", {R}, false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {R}, false},
      {"a sequence broken off",
       "\xE2\x96"
       "A",
       {R, U'A'},
       false},
      {"the text ending inside one", "A\xE2\x96", {U'A', R}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeUtf8(c.text, Utf8Policy::kReplace), c.replaced);
    EXPECT_EQ(DecodeUtf8(c.text, Utf8Policy::kStrict).has_value(), c.valid);
  }
}

TEST(Utf8, OnlyUtf8LeadBytesStartASequence) {
  for (int b = 0x80; b < 0x100; ++b) {
    Utf8Decoder decoder;
    // C0 and C1 could begin only overlong forms and F5 upwards would pass U+10FFFF; 80 to BF are
    // continuation bytes, a fault when nothing is held.
    const bool lead = b >= 0xC2 && b <= 0xF4;
    EXPECT_EQ(decoder.Feed(uint8_t(b)), lead ? Utf8Decoder::Step::kMore : Utf8Decoder::Step::kFault)
        << b;
    EXPECT_EQ(decoder.holding(), lead) << b;
  }
}

TEST(Utf8, TheDecoderKeepsASequenceSplitAcrossPiecesAndGivesBackTheByteThatBreaksOne) {
  using Step = Utf8Decoder::Step;
  Utf8Decoder decoder;
  EXPECT_EQ(decoder.Feed(0xE2), Step::kMore);
  EXPECT_EQ(decoder.Feed(0x96), Step::kMore);  // the next read brings the rest
  EXPECT_EQ(decoder.Feed(0x88), Step::kCharacter);
  EXPECT_EQ(decoder.code(), U'\u2588');
  EXPECT_EQ(decoder.Feed(0xC3), Step::kMore);
  // The step reports the sequence C3 began, not the A, which a caller must feed again or lose.
  EXPECT_EQ(decoder.Feed('A'), Step::kBrokenOff);
  EXPECT_FALSE(decoder.holding());
  EXPECT_EQ(decoder.Feed('A'), Step::kCharacter);  // fed again, it starts afresh
  EXPECT_EQ(decoder.code(), U'A');
}

}  // namespace
}  // namespace electa::base
