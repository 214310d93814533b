// The screen pieces: clearing both screens, centring the next line, printing art lines.
#include "terminal/screen_pieces.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/caller_terminal.h"
#include "terminal/door_fixture.h"
#include "terminal/output_engine.h"

namespace electa::terminal {
namespace {

using testing::CallerTerminal;
using testing::DoorFixture;
using testing::ScreenLine;

TEST(ClearScreenTest, ClearsTheCallerAreaInTheCurrentColours) {
  enum class Call { kAnsi, kPlain, kLocal };
  struct Case {
    Call call;
    std::string caller_gets;
  };
  for (const Case& c :
       {Case{Call::kAnsi, "\f"}, Case{Call::kPlain, "\f"}, Case{Call::kLocal, ""}}) {
    SCOPED_TRACE(int(c.call));
    DoorFixture f;
    if (c.call != Call::kLocal) f.OpenRemote(c.call == Call::kAnsi);
    // The code sets attribute 1E, yellow on blue, and the clear must fill with it instead of a
    // default colour. The five line breaks move the cursor away from the top, so its return to (1,
    // 1) means something.
    std::string text = "@X1Esome text";
    PrintText(f.door, text, 0, 5, 7);
    // Drops the bytes of the setup print, leaving those of the clear alone to compare.
    f.TakeReceived();
    f.door.CurrentWindow = 2;  // whatever was current, the caller area is cleared

    ClearScreen(f.door);
    EXPECT_EQ(f.TakeReceived(), c.caller_gets);
    EXPECT_EQ(f.door.CurrentWindow, 1);
    EXPECT_EQ(f.Cursor(), std::make_pair(1, 1));
    for (int row = 1; row <= 23; ++row) {
      EXPECT_EQ(f.Row(row), ScreenLine("")) << row;
      EXPECT_EQ(f.Attributes(row), std::string(80, '\x1E')) << row;
    }
    // The clear stops at row 23, so the status text on row 25 is still there.
    EXPECT_EQ(f.Row(25).substr(0, 15), " Quillwork 4.0B");
  }
}

TEST(CenterNextLineTest, CentresByTheVisibleCharacters) {
  struct Case {
    std::string text;
    float column;
  };
  // The column is half of 80 less the visible length, rounded down: 5 characters give 37.5 and so
  // 37, and 81 give -0.5 and so -1, not 0. Colour codes count for nothing, and @USER@ counts as
  // the 10 characters of the name it becomes.
  const Case cases[] = {
      {std::string(40, 'x'), 20},
      {"@X0EHELLO", 37},  // 5 visible characters
      {"@USER@", 35},     // JOHN SMITH
      {std::string(80, 'x'), 0},
      {std::string(81, 'x'), -1},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    CenterNextLine(f.door, c.text);
    EXPECT_EQ(f.door.output.PendingCentreColumn, c.column) << c.text;
  }
}

TEST(CenterNextLineTest, ACentredLineShowsInTheMiddleOfBothScreens) {
  DoorFixture f;
  f.OpenRemote();
  const std::string forty(40, 'x');
  CenterNextLine(f.door, "@X0E" + forty);
  std::string text = "@X0E" + forty;
  PrintText(f.door, text, 0, 1, 7);
  // Column 20 counts from 1, so the text has 19 spaces before it.
  EXPECT_EQ(f.Row(1), ScreenLine(forty, 20));
  CallerTerminal terminal;
  terminal.Feed(f.TakeReceived());
  EXPECT_EQ(terminal.Row(1), std::string(19, ' ') + forty);
}

TEST(CenterNextLineTest, ATextWiderThanTheScreenIsNotIndented) {
  DoorFixture f;
  std::string text(81, 'x');
  CenterNextLine(f.door, text);
  PrintText(f.door, text, 0, 0, 7);
  // PrintText changes the string it is given, so an indent would show up here as leading spaces.
  // The pending column is still reset, and the next line is not affected.
  EXPECT_EQ(text, std::string(81, 'x'));
  EXPECT_EQ(f.door.output.PendingCentreColumn, 0);
}

TEST(PrintArtLineTest, AppliesCentringCodesAndLineBreaks) {
  DoorFixture f;
  f.OpenRemote();
  // Column 11 means 10 spaces, which are put in front of the colour code in the caller's string.
  f.door.output.PendingCentreColumn = 11;
  std::string first = "@X0CART";
  PrintArtLine(f.door, first, 1);
  std::string second = "\x1b[A\x1b[20CX";  // up a row, right 20: continues the row above
  PrintArtLine(f.door, second, 0);
  EXPECT_EQ(first, std::string(10, ' ') + "@X0CART");
  EXPECT_EQ(f.door.output.PendingCentreColumn, 0);
  EXPECT_EQ(f.TakeReceived(), std::string(10, ' ') + "\x1b[1;31;40mART\r\n" + "\x1b[A\x1b[20CX");
  std::string expected = ScreenLine("ART", 11);
  // The line break left the cursor at column 1 of row 2. Up one and right 20 puts the X in column
  // 21 of row 1, which is index 20, and the cursor ends in column 22.
  expected[20] = 'X';
  EXPECT_EQ(f.Row(1), expected);
  EXPECT_EQ(f.Attribute(1, 12), 0x0C);
  EXPECT_EQ(f.Cursor(), std::make_pair(1, 22));
}

}  // namespace
}  // namespace electa::terminal
