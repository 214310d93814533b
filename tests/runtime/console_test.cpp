// The system console: coloured print at the BIOS cursor, wrapping and scrolling, control
// characters, line input from the BIOS keyboard, and the copy to the console sink.
#include "runtime/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "harness/fakes.h"
#include "harness/run_time_error_of.h"
#include "harness/scenario.h"
#include "platform/memory.h"
#include "runtime/run_time_error.h"

namespace electa::runtime {
namespace {

using testing::ErrorOf;
using testing::ScreenAttribute;
using testing::ScreenCells;
using testing::ScreenRow;

// Drives a Console on an emulated PC and checks its effects in three places: the screen cells and
// attributes, the cursor, and the byte stream copied to the console sink. Row and Attribute count
// from 1, while console.row() and console.column() count from 0, so text on screen row 2 goes with
// a console row of 1. Padded builds the expected 80-column row and needs text of at most 80
// characters. Typed input is queued in pc.keys before Input is called, since Input returns only
// once it has read Enter.
std::string Padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() : console(pc.Build()) {}

  std::string Row(int row) { return ScreenRow(*pc.machine, row); }
  uint8_t Attribute(int row, int column) {
    return ScreenAttribute(ScreenCells(*pc.machine), row, column);
  }

  // Must stay declared before console: members are constructed in declaration order, and console
  // is built from pc.Build().
  testing::TestPc pc;
  Console console;
};

TEST_F(ConsoleTest, PrintsInColourLineByLineAndCopiesEveryByteToTheSink) {
  console.Cls();
  console.Color(12, 0);
  console.Print("No configuration file given!");
  console.Color(14, 0);
  // With false no line end follows, so the cursor stays right behind the 26 characters, at
  // zero-based column 26.
  console.Print("Example: DOOR DOORCONF.CFG", false);
  EXPECT_EQ(Row(1), Padded("No configuration file given!"));
  EXPECT_EQ(Row(2), Padded("Example: DOOR DOORCONF.CFG"));
  EXPECT_EQ(Attribute(1, 1), 0x0C);
  EXPECT_EQ(Attribute(2, 26), 0x0E);
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 26);
  EXPECT_EQ(pc.console.text, "No configuration file given!\r\nExample: DOOR DOORCONF.CFG");
}

TEST_F(ConsoleTest, ClearsTheWholeScreenInTheCurrentColours) {
  console.Print("OLD TEXT");
  console.Color(15, 1);
  console.Cls();
  EXPECT_EQ(Row(1), Padded(""));
  // The last cell was never printed to, so its colour comes from Cls: background 1 in the high
  // four bits, foreground 15 in the low four.
  EXPECT_EQ(Attribute(25, 80), 0x1F);
  EXPECT_EQ(console.row(), 0);
  EXPECT_EQ(console.column(), 0);
}

TEST_F(ConsoleTest, ColourNumbersMakeTheAttribute) {
  console.Color(30, 1);  // 16-31: blinking
  // 30 is 16 + 14: blink sets 0x80, background 1 gives 0x10 and foreground 14 gives 0x0E.
  EXPECT_EQ(console.attribute(), 0x9E);
  console.Color(7);  // the background stays
  EXPECT_EQ(console.attribute(), 0x17);
  console.Color(10, 12);  // a bright background is shown as its dark one
  // Background 12 loses its bright bit and becomes 4, hence 0x40 + 10.
  EXPECT_EQ(console.attribute(), 0x4A);
  for (const std::pair<int, int>& colours : {std::pair{32, 0}, {-1, 0}, {7, 16}, {7, -2}}) {
    EXPECT_EQ(ErrorOf([&] { console.Color(colours.first, colours.second); }),
              error_number::kIllegalFunctionCall)
        << colours.first << "," << colours.second;
  }
}

TEST_F(ConsoleTest, GoesOnWhereTheBiosCursorStands) {
  platform::Registers regs;
  // Function 2 of interrupt 10h sets the cursor, with the zero-based row in DH and the column in
  // DL.
  regs.ax = 0x0200;
  regs.dx = platform::Registers::Word(4, 9);  // row 5, column 10
  pc.machine->Int(0x10, regs);
  console.Print("X", false);
  EXPECT_EQ(Row(5).substr(9, 2), "X ");
  EXPECT_EQ(pc.machine->memory().Read16(platform::bda::kCursorPositions),
            platform::Registers::Word(4, 10));
}

TEST_F(ConsoleTest, ScrollsTheWholeScreenAtTheBottom) {
  console.Cls();
  for (int line = 1; line <= 25; ++line)
    console.Print("LINE " + std::to_string(line));
  console.Print("LINE 26", false);
  EXPECT_EQ(Row(1), Padded("LINE 2"));
  EXPECT_EQ(Row(24), Padded("LINE 25"));
  EXPECT_EQ(Row(25), Padded("LINE 26"));
  EXPECT_EQ(console.row(), 24);
}

TEST_F(ConsoleTest, AFullLineWrapsOnlyWhenMoreComes) {
  console.Cls();
  console.Print(std::string(80, 'x'));
  console.Print("y");
  console.Print(std::string(80, 'a') + "b");
  EXPECT_EQ(Row(1), std::string(80, 'x'));
  EXPECT_EQ(Row(2), Padded("y"));  // no blank line after the full one
  EXPECT_EQ(Row(3), std::string(80, 'a'));
  EXPECT_EQ(Row(4), Padded("b"));
  EXPECT_EQ(console.row(), 4);
}

TEST_F(ConsoleTest, ActsOnControlCharacters) {
  console.Cls();
  // X overwrites a, the tab blanks out b and c, and Z replaces the Y in column 9.
  console.Print("abc\rX\tY\bZ", false);
  EXPECT_EQ(Row(1), Padded("X       Z"));  // the tab writes blanks up to column 9
  console.Print("\nline\x07", false);
  EXPECT_EQ(Row(2), Padded("line"));
  EXPECT_FALSE(pc.speaker.tones.empty());  // the bell
  console.Print("\x1B\x01", false);        // other control bytes are glyphs
  EXPECT_EQ(Row(2).substr(4, 2), "\x1B\x01");
}

TEST_F(ConsoleTest, InputShowsTheQuestionMarkAndReturnsTheTypedLine) {
  console.Cls();
  console.Color(14, 0);
  pc.keys.Type("john smith\r");
  EXPECT_EQ(console.Input("Please enter your full complete name"), "john smith");
  EXPECT_EQ(Row(1), Padded("Please enter your full complete name? john smith"));
  // Question and "? " take 38 columns, so column 40 lies in the typed answer.
  EXPECT_EQ(Attribute(1, 40), 0x0E);
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 0);
  EXPECT_EQ(pc.console.text, "Please enter your full complete name? john smith\r\n");
}

TEST_F(ConsoleTest, InputEditsWithBackspaceAndEscAndKeepsCommasAndQuotes) {
  console.Cls();
  pc.keys.Type("wrong");
  pc.keys.Press(27, 0x01);  // Esc: the whole line again
  pc.keys.Type("Dob");
  pc.keys.Press(8, 0x0E);  // Backspace
  pc.keys.Press(0, 59);    // F1 is no part of an answer
  pc.keys.Type("e, \"J\"\r");
  EXPECT_EQ(console.Input("Name"), "Doe, \"J\"");
  EXPECT_EQ(Row(1), Padded("Name? Doe, \"J\""));
  // Esc takes back the five letters of "wrong" one at a time, each as backspace, blank, backspace.
  EXPECT_EQ(pc.console.text, "Name? wrong\b \b\b \b\b \b\b \b\b \bDob\b \be, \"J\"\r\n");
}

TEST_F(ConsoleTest, InputOfAnEmptyLineAndBackspaceOverTheStart) {
  console.Cls();
  // With nothing typed yet, Backspace must not eat into the question.
  pc.keys.Press(8, 0x0E);
  pc.keys.Type("\r");
  EXPECT_EQ(console.Input("Do you want ANSI graphics (Y/N)"), "");
  EXPECT_EQ(Row(1), Padded("Do you want ANSI graphics (Y/N)? "));
}

TEST_F(ConsoleTest, BackspaceTakesBackACharacterAcrossTheLineEnd) {
  console.Cls();
  pc.keys.Type(std::string(77, 'a') + "bc");  // 'b' fills the line, 'c' starts the next
  // The first Backspace removes c from row 2, the second goes back to column 80 of row 1 for b,
  // where Z then lands.
  pc.keys.Press(8, 0x0E);
  pc.keys.Press(8, 0x0E);
  pc.keys.Type("Z\r");
  EXPECT_EQ(console.Input(""), std::string(77, 'a') + "Z");
  EXPECT_EQ(Row(1), "? " + std::string(77, 'a') + "Z");
  EXPECT_EQ(Row(2), Padded(""));
}

}  // namespace
}  // namespace electa::runtime
