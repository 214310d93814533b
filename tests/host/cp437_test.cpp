/*
 * Checks the code page 437 conversions in both directions, byte to glyph and typed character to
 * byte, then the text made with them: console output as UTF-8 and a screen's cells as plain rows.
 */
#include "host/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/utf8.h"
#include "host/console/screen_text.h"

namespace electa::host {
namespace {

TEST(Cp437, EveryByteShowsItsOwnGlyphAndTypingTheGlyphGivesTheByteBack) {
  std::set<char32_t> glyphs;
  // Starts at 1 because byte 0 and the space, 0x20, both give a blank and would break the rule of
  // one glyph each.
  for (int b = 1; b < 256; ++b) {
    const char32_t glyph = Cp437Glyph(uint8_t(b));
    EXPECT_TRUE(glyphs.insert(glyph).second) << "byte " << b << " shares its glyph";
    uint8_t back = 0;
    ASSERT_TRUE(Cp437FromUnicode(glyph, back)) << "byte " << b;
    EXPECT_EQ(back, b);
  }
  // Byte 0 shows as a blank, like the space.
  EXPECT_EQ(Cp437Glyph(0), U' ');
}

TEST(Cp437, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  for (const Case& c :
       {Case{0x01, U'\u263A'}, Case{0x0D, U'\u266A'}, Case{0x1B, U'\u2190'}, Case{'A', U'A'},
        Case{0x7F, U'\u2302'}, Case{0x80, U'\u00C7'}, Case{0x9E, U'\u20A7'}, Case{0xB0, U'\u2591'},
        Case{0xC9, U'\u2554'}, Case{0xCD, U'\u2550'}, Case{0xDB, U'\u2588'}, Case{0xE1, U'\u00DF'},
        Case{0xE6, U'\u00B5'}, Case{0xF9, U'\u2219'}, Case{0xFE, U'\u25A0'},
        Case{0xFF, U'\u00A0'}}) {
    EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << int(c.byte);
  }
}

TEST(Cp437, LookAlikesTypedOnATerminalFindTheirByte) {
  uint8_t b = 0;
  // The way back is wider than the way out: 0xE1 shows as U+00DF, yet U+03B2 is accepted for it
  // too.
  ASSERT_TRUE(Cp437FromUnicode(U'\u03B2', b));  // Greek beta
  EXPECT_EQ(b, 0xE1);
  ASSERT_TRUE(Cp437FromUnicode(U'\u03BC', b));  // Greek mu
  EXPECT_EQ(b, 0xE6);
  EXPECT_FALSE(Cp437FromUnicode(U'\u20AC', b));  // the euro came after the code page
  EXPECT_FALSE(Cp437FromUnicode(U'\u4E2D', b));
}

TEST(Cp437, EveryGlyphTypedInUtf8GivesItsByteBack) {
  for (int b = 1; b < 256; ++b) {
    std::string typed;
    AppendUtf8(typed, Cp437Glyph(uint8_t(b)));
    if (typed.size() == 1) continue;  // ASCII: no sequence
    char32_t code = 0;
    size_t length = 0;
    ASSERT_TRUE(base::DecodeCharacter(typed, code, length)) << "byte " << b;
    EXPECT_EQ(length, typed.size()) << "byte " << b;
    uint8_t back = 0;
    ASSERT_TRUE(Cp437FromUnicode(code, back)) << "byte " << b;
    EXPECT_EQ(back, b);
  }
}

TEST(Cp437, ConsoleTextKeepsControlsAndConvertsTheRest) {
  // Controls pass through here: 0x0D stays a carriage return, although Cp437Glyph gives it U+266A.
  EXPECT_EQ(Cp437ToUtf8("Caf\x82\r\n\a\t\x1b[0m"), "Caf\u00E9\r\n\a\t\x1b[0m");
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB \xB2"), "\u2554\u2550\u2557 \u2593");
}

TEST(ScreenText, RowsWithoutTrailingBlanksAndNoBlankRowsAtTheBottom) {
  uint8_t cells[4000];
  for (int i = 0; i < 2000; ++i)
    cells[i * 2] = ' ', cells[i * 2 + 1] = 0x07;
  auto put = [&](int row, int col, const std::string& text) {
    // Two bytes a cell: row 2, column 5 is cell 165, so its character is byte 330 and the
    // attribute after it stays.
    for (size_t i = 0; i < text.size(); ++i)
      cells[(row * 80 + col + int(i)) * 2] = uint8_t(text[i]);
  };
  EXPECT_EQ(ScreenAsText(cells), "");
  put(0, 0, "\xC9\xCD\xBB");
  // The length is given because the text holds a NUL. Inside the row, NUL and 0xFF come out as
  // blanks.
  put(2, 5, std::string("Vote\0\xFF!", 7));
  put(3, 79, "\x01");
  // Blank row 1 stays as an empty line, since rows below it have text; rows 4 to 24 vanish.
  EXPECT_EQ(ScreenAsText(cells),
            "\u2554\u2550\u2557\n\n     Vote  !\n" + std::string(79, ' ') + "\u263A\n");
}

}  // namespace
}  // namespace electa::host
