// The title art as a caller receives it through the output engine, drawn by a real terminal
// emulator, and the same art on the sysop's local screen.
#include <gtest/gtest.h>

#include "harness/caller_terminal.h"
#include "poll/title_art.h"
#include "terminal/door_fixture.h"
#include "terminal/screen_pieces.h"

namespace electa::testing {
namespace {

// Prints the art as the poll does, from the top of a cleared screen.
std::string ArtAsReceived(bool ansi) {
  DoorFixture f;
  f.OpenRemote(ansi);
  terminal::ClearScreen(f.door);
  f.TakeReceived();
  for (std::string line : ansi ? poll::ColourArt() : poll::PlainArt())
    terminal::PrintArtLine(f.door, line, 1);
  return f.TakeReceived();
}

TEST(TitleScreenTest, TheColourArtThroughTheEngineDrawsSeventeenRowsWithItsCaption) {
  CallerTerminal screen;
  screen.Feed(ArtAsReceived(true));
  for (int row = 1; row <= 17; ++row)
    EXPECT_FALSE(screen.Row(row).empty()) << row;
  EXPECT_EQ(screen.Row(18), "");
  const struct {
    int row, column;
    const char* text;
  } kCaption[] = {{14, 53, "ELECTA.EXE  Version 1.0"}, {15, 52, ""}, {16, 52, ""}, {17, 53, ""}};
  for (const auto& c : kCaption) {
    const std::string row = screen.Row(c.row);
    ASSERT_GE(row.size(), size_t(c.column)) << c.row;
    EXPECT_NE(row[size_t(c.column - 1)], ' ') << "row " << c.row << " starts at " << c.column;
    EXPECT_EQ(row[size_t(c.column - 2)], ' ') << "row " << c.row << " starts at " << c.column;
    if (*c.text) {
      EXPECT_EQ(row.substr(size_t(c.column - 1)), c.text);
    }
  }
  const VTermPos cursor = screen.CursorPos();
  EXPECT_EQ(cursor.row, 17);  // the start of row 18
  EXPECT_EQ(cursor.col, 0);
}

TEST(TitleScreenTest, ThePlainArtHasTheSameLayout) {
  CallerTerminal colour, plain;
  colour.Feed(ArtAsReceived(true));
  plain.Feed(ArtAsReceived(false));
  for (int row = 14; row <= 17; ++row) {
    const std::string c = colour.Row(row), p = plain.Row(row);
    EXPECT_EQ(p.substr(std::min(p.size(), size_t(51))), c.substr(std::min(c.size(), size_t(51))))
        << "caption of row " << row;
  }
  const VTermPos cursor = plain.CursorPos();
  EXPECT_EQ(cursor.row, 17);
}

}  // namespace
}  // namespace electa::testing
