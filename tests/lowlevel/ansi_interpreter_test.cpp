// The window's escape-sequence interpreter on its own: which action each sequence asks of the
// window, what it leaves in the record, and the attribute changes of "m". The screen effects
// of the same sequences are checked in window_library_test.cpp.
#include "lowlevel/screen/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lowlevel/screen/ansi_attribute.h"

namespace {

using electa::lowlevel::AnsiInterpreter;
using electa::lowlevel::AnsiTarget;
using electa::lowlevel::ApplyAnsiAttribute;
using electa::lowlevel::WindowRecord;

// A window record with the caller window's rectangle (rows 1-23, 0-based 0-22), recording
// what the interpreter asks of it as short texts.
class RecordingWindow : public AnsiTarget {
 public:
  RecordingWindow() {
    record_.top = 0;
    record_.left = 0;
    record_.bottom = 22;
    record_.right = 79;
  }
  WindowRecord& record() override { return record_; }
  void PlainWrite(uint8_t character) override {
    events.push_back(std::string("put ") + char(character));
  }
  void Locate(int row, int column) override {
    events.push_back("locate " + std::to_string(row) + "," + std::to_string(column));
  }
  void CursorMoved() override {
    events.push_back("moved " + std::to_string(record_.cursor_row) + "," +
                     std::to_string(record_.cursor_col));
  }
  void Clear() override { events.push_back("clear"); }
  void EraseToRight() override { events.push_back("erase"); }

  // Feeds the bytes one by one, as the window does; returns how many placed a character.
  int Feed(const std::string& bytes) {
    int placed = 0;
    for (char b : bytes)
      placed += interpreter_.Write(uint8_t(b));
    return placed;
  }

  std::vector<std::string> events;

 private:
  WindowRecord record_;
  AnsiInterpreter interpreter_{*this};
};

using Events = std::vector<std::string>;

TEST(AnsiInterpreterTest, SequencesAskTheWindowForTheirAction) {
  const struct {
    const char* bytes;
    Events events;
    int placed;
  } kCases[] = {
      {"plain", {"put p", "put l", "put a", "put i", "put n"}, 5},
      {"\x1b[12;40H", {"locate 12,40"}, 0},
      {"\x1b[12;40f", {"locate 12,40"}, 0},
      {"\x1b[=12;40H", {"locate 12,40"}, 0},
      {"\x1b[;5H", {"locate 1,5"}, 0},
      {"\x1b[7H", {"locate 7,1"}, 0},
      {"\x1b[H", {"locate 1,1"}, 0},
      {"\x1b[2J", {"clear"}, 0},
      // Only the whole-window clear is known; the other forms show their letter.
      {"\x1b[J", {"put J"}, 1},
      {"\x1b[0J", {"put J"}, 1},
      {"\x1b[1J", {"put J"}, 1},
      {"\x1b[K", {"erase"}, 0},
      {"\x1b[2K", {"erase"}, 0},
      // Outside a sequence's table the final byte is written, and so is what follows it.
      {"\x1b[5Z", {"put Z"}, 1},
      {"\x1b[?7h", {"put ?", "put 7", "put h"}, 3},
      // An ESC not followed by "[" is dropped; the byte after it is written.
      {"\x1bX", {"put X"}, 1},
      {"\x1b\x1b", {"put \x1b"}, 1},
      {"\x1b[\x1b", {"put \x1b"}, 1},
      // Inside the parameters an ESC is a final byte like any other: it does not start over.
      {"\x1b[3\x1b[H", {"put \x1b", "put [", "put H"}, 3},
      {"\x1b[1;2m", {}, 0},
      {"\x1b[s", {}, 0},
  };
  for (const auto& c : kCases) {
    RecordingWindow window;
    EXPECT_EQ(window.Feed(c.bytes), c.placed) << c.bytes + 1;
    EXPECT_EQ(window.events, c.events) << c.bytes + 1;
    EXPECT_EQ(window.record().ansi_state, 0) << c.bytes + 1;
  }
}

TEST(AnsiInterpreterTest, StateAndParametersLiveInTheRecord) {
  RecordingWindow window;
  WindowRecord& w = window.record();
  window.Feed("\x1b");
  EXPECT_EQ(w.ansi_state, 1);
  window.Feed("[");
  EXPECT_EQ(w.ansi_state, 2);
  window.Feed("12;34");
  EXPECT_EQ(w.ansi_index, 1);
  EXPECT_EQ(w.ansi_params[0], 12);
  EXPECT_EQ(w.ansi_params[1], 34);
  window.Feed("H");
  EXPECT_EQ(w.ansi_state, 0);
  EXPECT_EQ(window.events, Events{"locate 12,34"});

  // An ESC clears what the last sequence collected.
  window.Feed("\x1b[");
  EXPECT_EQ(w.ansi_index, 0);
  EXPECT_EQ(w.ansi_params[0], 0);
  EXPECT_EQ(w.ansi_params[1], 0);
}

TEST(AnsiInterpreterTest, ParametersPastTheTenthRunIntoTheLastAndWrapAt16Bits) {
  RecordingWindow window;
  window.Feed("\x1b[1;2;3;4;5;6;7;8;9;10;11;12");
  const WindowRecord& w = window.record();
  EXPECT_EQ(w.ansi_index, 9);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(w.ansi_params[i], i + 1);
  EXPECT_EQ(w.ansi_params[9], uint16_t(101112)) << "10, then 11 and 12 appended to it";
}

TEST(AnsiInterpreterTest, CursorMovesStopAtTheWindowEdge) {
  const struct {
    int row, col;  // 0-based, before
    const char* bytes;
    int moved_row, moved_col;
  } kCases[] = {
      {2, 10, "\x1b[5A", 0, 10},                               // two below the top: stops on it
      {5, 10, "\x1b[A", 4, 10},    {5, 10, "\x1b[0A", 4, 10},  // 0 reads as 1
      {5, 10, "\x1b[2;3A", 2, 10},                             // the last parameter counts
      {0, 10, "\x1b[A", 0, 10},    {20, 10, "\x1b[9B", 22, 10}, {22, 10, "\x1b[B", 22, 10},
      {5, 75, "\x1b[10C", 5, 79},  {5, 75, "\x1b[C", 5, 76},    {5, 79, "\x1b[C", 5, 79},
      {5, 3, "\x1b[10D", 5, 0},    {5, 3, "\x1b[2D", 5, 1},     {5, 0, "\x1b[D", 5, 0},
      {5, 3, "\x1b[60000D", 5, 0},
  };
  for (const auto& c : kCases) {
    RecordingWindow window;
    window.record().cursor_row = uint8_t(c.row);
    window.record().cursor_col = uint8_t(c.col);
    window.Feed(c.bytes);
    const std::string expected =
        "moved " + std::to_string(c.moved_row) + "," + std::to_string(c.moved_col);
    EXPECT_EQ(window.events, Events{expected}) << c.bytes + 1 << " from " << c.row << "," << c.col;
  }
}

TEST(AnsiInterpreterTest, RestoreGoesBackUnclampedToTheSavedCursor) {
  RecordingWindow window;
  WindowRecord& w = window.record();
  // Never saved: the screen's top-left corner, even for a window that does not contain it.
  w.top = 23;
  w.bottom = 24;
  w.cursor_row = 24;
  w.cursor_col = 7;
  window.Feed("\x1b[u");
  EXPECT_EQ(window.events, Events{"moved 0,0"});

  window.events.clear();
  w.cursor_row = 23;
  w.cursor_col = 12;
  window.Feed("\x1b[s");
  w.cursor_row = 24;
  w.cursor_col = 3;
  window.Feed("\x1b[u");
  EXPECT_EQ(window.events, Events{"moved 23,12"});
}

TEST(AnsiInterpreterTest, ModeSevenSwitchesWordWrap) {
  const struct {
    uint8_t before;
    const char* bytes;
    uint8_t after;
  } kCases[] = {
      {0, "\x1b[7h", 1}, {0, "\x1b[=7h", 1}, {0, "\x1b[5h", 0}, {0, "\x1b[h", 0},
      {1, "\x1b[7l", 0}, {1, "\x1b[l", 0},   {1, "\x1b[3l", 0}, {1, "\x1b[5h", 1},
  };
  for (const auto& c : kCases) {
    RecordingWindow window;
    window.record().word_wrap = c.before;
    window.Feed(c.bytes);
    EXPECT_EQ(window.record().word_wrap, c.after) << c.bytes + 1;
    EXPECT_TRUE(window.events.empty()) << c.bytes + 1;
  }
}

TEST(AnsiInterpreterTest, AttributeChangesOfEachParameter) {
  const struct {
    uint8_t before;
    uint16_t parameter;
    uint8_t after;
  } kCases[] = {
      {0x9E, 0, 0x07},
      {0x17, 1, 0x1F},
      {0x1F, 2, 0x17},
      {0x1E, 4, 0x19},
      {0x17, 5, 0x97},
      {0x8E, 8, 0x00},
      // Inverse swaps the colour fields only.
      {0x1E, 7, 0x69},
      {0x9C, 7, 0xC9},
      {0x07, 7, 0x70},
      // ANSI colour order to the PC's: red and blue, yellow and cyan change places.
      {0x08, 30, 0x08},
      {0x08, 31, 0x0C},
      {0x08, 32, 0x0A},
      {0x08, 33, 0x0E},
      {0x08, 34, 0x09},
      {0x08, 35, 0x0D},
      {0x08, 36, 0x0B},
      {0x08, 37, 0x0F},
      {0x87, 40, 0x87},
      {0x87, 41, 0xC7},
      {0x87, 42, 0xA7},
      {0x87, 43, 0xE7},
      {0x87, 44, 0x97},
      {0x87, 45, 0xD7},
      {0x87, 46, 0xB7},
      {0x87, 47, 0xF7},
      // Parameters the window does not know change nothing.
      {0x5A, 3, 0x5A},
      {0x5A, 6, 0x5A},
      {0x5A, 9, 0x5A},
      {0x5A, 29, 0x5A},
      {0x5A, 38, 0x5A},
      {0x5A, 39, 0x5A},
      {0x5A, 48, 0x5A},
      {0x5A, 1000, 0x5A},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ApplyAnsiAttribute(c.before, c.parameter), c.after)
        << std::hex << int(c.before) << " with " << std::dec << c.parameter;
  }
}

TEST(AnsiInterpreterTest, SelectAttributesAppliesEveryParameterInOrder) {
  const struct {
    uint8_t before;
    const char* bytes;
    uint8_t after;
  } kCases[] = {
      {0x4F, "\x1b[0m\x1b[1;33;44m", 0x1E},
      {0x4F, "\x1b[0m\x1b[1;33;44m\x1b[7m", 0x69},
      {0x4F, "\x1b[m", 0x07},
      {0x4F, "\x1b[1;0m", 0x07},
      {0x07, "\x1b[5;8m", 0x00},
      {0x07, "\x1b[8;5m", 0x80},
      {0x07, "\x1b[31;1m", 0x0C},
      {0x07, "\x1b[;41m", 0x47},  // an empty first parameter is 0: normal, then red
  };
  for (const auto& c : kCases) {
    RecordingWindow window;
    window.record().attribute = c.before;
    window.Feed(c.bytes);
    EXPECT_EQ(window.record().attribute, c.after) << c.bytes + 1;
  }
}

}  // namespace
