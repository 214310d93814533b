// The two local screen windows as the door sets them up (window 1 on rows 1-23, window 2 on
// rows 24-25, both on page 0 with the ANSI writer), checked on the emulated PC's video memory
// and through its video BIOS, timer and speaker.
#include "lowlevel/screen/window_library.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "harness/fakes.h"
#include "lowlevel/library.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace {

using electa::lowlevel::LibraryState;
using electa::lowlevel::WindowLibrary;
using electa::lowlevel::WindowRecord;
using electa::platform::FarPtr;
using electa::platform::Machine;
using electa::platform::MachineConfig;
using electa::platform::PortDevice;
using electa::platform::Registers;
using electa::testing::TestPc;
namespace bda = electa::platform::bda;
namespace window_error = electa::lowlevel::window_error;

// Width assumed by the cell arithmetic and row helpers below. A test that changes the BIOS column
// count has to read video memory by raw address instead.
constexpr int kColumns = 80;
using Cursor = std::pair<int, int>;  // row, column; 1-based

// Stands in front of the video BIOS: notes each service asked for and can play a CGA's BIOS,
// which does not know the EGA information call and leaves its registers alone.
struct VideoBiosSpy {
  enum class Adapter { kAsBuilt, kCga };
  // The old vector is read in the initialiser list, before the body replaces it; read afterwards,
  // it would point at the spy and every passed-on call would come back here. The routine holds
  // this object's address, so the spy must outlive the last video call of its test.
  VideoBiosSpy(Machine& m, Adapter a) : machine(m), adapter(a), original(m.GetVector(0x10)) {
    machine.SetVector(0x10, machine.InstallRoutine(
                                [this](Registers& regs) {
                                  // Noted before the call is passed on, because the BIOS may
                                  // return with other values in the registers. A call the CGA
                                  // leaves unanswered is therefore counted too.
                                  services.push_back(regs.Ah());
                                  // Returning with the registers untouched is the whole answer:
                                  // the caller finds its own values still there and concludes that
                                  // no EGA or VGA is present.
                                  if (adapter == Adapter::kCga && regs.Ah() == 0x12) return;
                                  machine.CallRoutine(original, regs);
                                },
                                "video BIOS spy"));
  }
  // Counts calls since the spy was installed, whatever their outcome. Each comparison adds 1 or 0.
  int Count(uint8_t service) const {
    int n = 0;
    for (uint8_t s : services)
      n += s == service;
    return n;
  }
  Machine& machine;
  Adapter adapter;
  FarPtr original;
  std::vector<uint8_t> services;
};

// kNothingDefined is for tests that must act before the first DefineWindow, such as changing the
// BIOS data or standing in front of the video BIOS.
enum class Setup { kDoorLayout, kNothingDefined };

// A PC with the window library on it, no serial driver: the initialisation is only counted.
struct Screen {
  // The counting callback captures this object, so a Screen must stay where it was built and is
  // not to be copied or moved.
  explicit Screen(Setup setup = Setup::kDoorLayout, MachineConfig config = {})
      : machine(pc.Build(config)), lib(machine, state, [this] { ++init_calls; }) {
    // The definitions live in a void member function because ASSERT_EQ returns from the function
    // it stands in, which a constructor does not allow. A failure there ends only the helper; the
    // test itself goes on.
    if (setup == Setup::kDoorLayout) DefineDoorWindows();
  }

  void DefineDoorWindows() {
    int error = 0;
    lib.DefineWindow(1, 0, 1, 1, 23, 80, error);
    ASSERT_EQ(error, 0);
    lib.DefineWindow(2, 0, 24, 1, 25, 80, error);
    ASSERT_EQ(error, 0);
    // Window 2 comes last, so the one hardware cursor of page 0 is left in its corner, at row 24,
    // column 1. Tests that look at the hardware cursor must first print or locate in the window
    // they mean.
    for (int window : {1, 2}) {
      lib.SetWindowAnsi(window, error);
      lib.ClearWindow(window, error);
    }
  }

  void Print(int window, const std::string& text) {
    // Starts at a non-zero value so that a call which forgets to store its result fails the check
    // below. The other wrappers do the same.
    int error = 1;
    lib.WindowPrint(window, text, error);
    EXPECT_EQ(error, 0);
  }
  // Row and column are 1-based screen coordinates, not relative to the window: the top left of
  // window 2 is 24, 1.
  void Locate(int window, int row, int column) {
    int error = 1;
    lib.LocateInWindow(window, row, column, error);
    EXPECT_EQ(error, 0);
  }
  void Attribute(int window, int attribute) {
    int error = 1;
    lib.SetWindowAttribute(window, attribute, error);
    EXPECT_EQ(error, 0);
  }
  Cursor CursorOf(int window) {
    int row = 0, column = 0, error = 1;
    lib.GetWindowCursor(window, row, column, error);
    EXPECT_EQ(error, 0);
    return {row, column};
  }
  // The BIOS's idea of a page's cursor, 1-based.
  Cursor HardwareCursor(int page = 0) const {
    // One word per page, with the 0-based row in the high byte and the column in the low byte. For
    // example 1704h is row 24, column 5.
    const uint16_t position = machine.memory().Read16(bda::kCursorPositions + 2 * page);
    return {(position >> 8) + 1, (position & 0xFF) + 1};
  }

  // Linear address of a cell's character on page 0; the attribute is the byte after it. Row 24,
  // column 1 gives B8000h + 2 * (23 * 80) = B8E60h. The segment is a parameter for the monochrome
  // test, which looks at B000h.
  uint32_t CellAddress(int row, int column, uint16_t segment = 0xB800) const {
    return (uint32_t{segment} << 4) + 2 * ((row - 1) * kColumns + (column - 1));
  }
  // The characters of a whole screen row, and their attributes.
  std::string Row(int row) const {
    std::string text;
    for (int c = 1; c <= kColumns; ++c)
      text += char(machine.memory().Read8(CellAddress(row, c)));
    return text;
  }
  std::string Attributes(int row) const {
    std::string attributes;
    for (int c = 1; c <= kColumns; ++c) {
      attributes += char(machine.memory().Read8(CellAddress(row, c) + 1));
    }
    return attributes;
  }
  uint8_t AttributeAt(int row, int column) const {
    return machine.memory().Read8(CellAddress(row, column) + 1);
  }
  // Writes characters straight into video memory, past the library, and leaves the attributes as
  // they are. It gives a test something on the screen that no window has printed.
  void PutRow(int row, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      machine.memory().Write8(CellAddress(row, int(i) + 1), uint8_t(text[i]));
    }
  }

  // Gives the live record, not a copy, so later calls show through the reference. Windows count
  // from 1 and the blocks from 0; there is no range check, so only 1 and 2 may be passed.
  WindowRecord& Record(int window) { return state.blocks[window - 1].window; }

  // Members are initialised in the order declared here, whatever the constructor's list says. The
  // PC must be built before its machine can be bound, and machine, state and counter must stand
  // before the library that is constructed with them.
  TestPc pc;
  Machine& machine;
  LibraryState state;
  int init_calls = 0;
  WindowLibrary lib;
};

// A text padded with blanks to a whole screen row; `at` puts it in a column.
std::string Line(const std::string& text, int at = 1) {
  // Line("abc", 78) is 77 blanks and the three letters, exactly 80 characters.
  std::string row(size_t(at - 1), ' ');
  row += text;
  // Also cuts: a text that runs past column 80 loses its end here, just as it would not fit on the
  // screen row.
  row.resize(kColumns, ' ');
  return row;
}
std::string Repeat(int n, char c) {
  return std::string(size_t(n), c);
}
// The same over a row of dots.
std::string Dots(const std::string& text, int at = 1) {
  std::string row = Repeat(kColumns, '.');
  // The text takes the place of as many dots, so the row stays 80 long only while the text fits.
  // Dots("X", 4) is three dots, X and 76 dots.
  row.replace(size_t(at - 1), text.size(), text);
  return row;
}

// The cases also pin the order of the checks. The window number comes first, so an empty print to
// window -1 still gives -1; an empty text comes before the test for a defined window, so it gives
// 0 where "x" gives -11. Colour pages run from 0 to 3.
TEST(WindowLibraryTest, ErrorCodes) {
  using Operation = std::function<void(WindowLibrary&, int& error)>;
  const struct {
    const char* name;
    Operation operation;
    int expected;
  } kCases[] = {
      {"define window 0", [](auto& l, int& e) { l.DefineWindow(0, 0, 1, 1, 23, 80, e); }, -1},
      {"define window 3", [](auto& l, int& e) { l.DefineWindow(3, 0, 1, 1, 23, 80, e); }, -1},
      {"ansi window 0", [](auto& l, int& e) { l.SetWindowAnsi(0, e); }, -1},
      {"print window 3", [](auto& l, int& e) { l.WindowPrint(3, "x", e); }, -1},
      {"print window -1", [](auto& l, int& e) { l.WindowPrint(-1, "", e); }, -1},
      {"cursor window 0",
       [](auto& l, int& e) {
         int r = 0, c = 0;
         l.GetWindowCursor(0, r, c, e);
       },
       -1},
      {"locate window 3", [](auto& l, int& e) { l.LocateInWindow(3, 1, 1, e); }, -1},
      {"clear window 0", [](auto& l, int& e) { l.ClearWindow(0, e); }, -1},
      {"attribute window 3", [](auto& l, int& e) { l.SetWindowAttribute(3, 7, e); }, -1},
      {"print before define", [](auto& l, int& e) { l.WindowPrint(1, "x", e); }, -11},
      {"empty print before define", [](auto& l, int& e) { l.WindowPrint(2, "", e); }, 0},
      {"page 4 on colour", [](auto& l, int& e) { l.DefineWindow(1, 4, 1, 1, 23, 80, e); }, -10},
      {"page -1 on colour", [](auto& l, int& e) { l.DefineWindow(1, -1, 1, 1, 23, 80, e); }, -10},
      {"page 3 on colour", [](auto& l, int& e) { l.DefineWindow(1, 3, 1, 1, 23, 80, e); }, 0},
  };
  for (const auto& c : kCases) {
    // A new PC for each case, so that a window defined by one case cannot turn the next one's -11
    // into 0, and so that the initialisation count starts at zero.
    Screen screen(Setup::kNothingDefined);
    // No case expects 99, so a call that leaves the error alone fails even where 0 is expected.
    int error = 99;
    c.operation(screen.lib, error);
    EXPECT_EQ(error, c.expected) << c.name;
    EXPECT_EQ(screen.init_calls, 1) << c.name << ": the first call initialises the library";
  }
}

TEST(WindowLibraryTest, InitialisesOnceForTheWholeLibrary) {
  Screen screen(Setup::kNothingDefined);
  EXPECT_EQ(WindowLibrary::MakeAttribute(7, 0), 7);
  EXPECT_EQ(screen.init_calls, 0) << "a pure function is no library operation";
  int error = 0;
  // Window 5 does not exist, but a refused call is a library operation as well and brings the
  // initialisation with it. The later calls must then add none.
  screen.lib.ClearWindow(5, error);
  screen.DefineDoorWindows();
  screen.Print(1, "x");
  EXPECT_EQ(screen.init_calls, 1);
  EXPECT_TRUE(screen.state.initialised);
}

TEST(WindowLibraryTest, DefineWindowPutsTheCursorInTheCornerAndClearsNothing) {
  Screen screen(Setup::kNothingDefined);
  // Written before the definition, so any clearing done by DefineWindow would show as lost text.
  screen.PutRow(24, "status text");
  int error = 1;
  screen.lib.DefineWindow(2, 0, 24, 3, 25, 80, error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(screen.CursorOf(2), (Cursor{24, 3}));
  EXPECT_EQ(screen.HardwareCursor(), (Cursor{24, 3}));
  EXPECT_EQ(screen.Row(24).substr(0, 11), "status text");
  EXPECT_EQ(screen.Record(2).retrace_port, 0) << "the BIOS answers as a VGA: no snow";
  // The window starts in column 3, so A and B replace the third and fourth letters of "status" and
  // the first two stay.
  screen.Print(2, "AB");
  EXPECT_EQ(screen.Row(24).substr(0, 11), "stABus text");
}

TEST(WindowLibraryTest, RowStrideComesFromTheBiosColumnCount) {
  Screen screen(Setup::kNothingDefined);
  // Must be set before the window is defined. With 40 columns a row takes 80 bytes, so 'c' is
  // expected at offset 80; a fixed stride of 80 columns would put it at 160.
  screen.machine.memory().Write16(bda::kColumns, 40);
  int error = 1;
  screen.lib.DefineWindow(1, 0, 1, 1, 25, 40, error);
  ASSERT_EQ(error, 0);
  screen.Print(1, "ab\r\ncd");
  EXPECT_EQ(screen.machine.memory().Read8(0xB8000 + 80), 'c') << "row 2 of a 40-column screen";
  EXPECT_EQ(screen.machine.memory().Read8(0xB8000 + 82), 'd');
}

TEST(WindowLibraryTest, ColourPagesLieFourKilobytesApart) {
  Screen screen(Setup::kNothingDefined);
  int error = 1;
  screen.lib.DefineWindow(1, 2, 3, 5, 10, 60, error);
  ASSERT_EQ(error, 0);
  screen.Print(1, "P");
  // Page 2 begins 2 * 4096 bytes in, and row 3, column 5 is cell 2 * 80 + 4 = 164, or 328 bytes
  // further: BA148h.
  const uint32_t cell = 0xB8000 + 2 * 4096 + 2 * (2 * kColumns + 4);
  EXPECT_EQ(screen.machine.memory().Read8(cell), 'P');
  // No attribute was set, so this is also the check of the attribute a newly defined window prints
  // in: light grey on black.
  EXPECT_EQ(screen.machine.memory().Read8(cell + 1), 0x07);
  EXPECT_EQ(screen.HardwareCursor(2), (Cursor{3, 6})) << "the window's own page";
}

TEST(WindowLibraryTest, BadPageKeepsWhatWasStoredBeforeTheCheck) {
  Screen screen;
  int error = 0;
  // The window already has a valid definition from the door's layout. The refused call replaces
  // its page number and its edges, kept 0-based (20 becomes 19, 79 becomes 78), but stops before
  // the page offset and the cursor.
  screen.lib.DefineWindow(2, 4, 20, 2, 21, 79, error);
  EXPECT_EQ(error, window_error::kBadPage);
  const WindowRecord& w = screen.Record(2);
  EXPECT_EQ(w.page, 4);
  EXPECT_EQ(w.top, 19);
  EXPECT_EQ(w.right, 78);
  EXPECT_EQ(w.page_offset, 0) << "the old page stays";
  EXPECT_EQ(screen.CursorOf(2), (Cursor{24, 1})) << "the cursor is not moved";
}

TEST(WindowLibraryTest, MonochromeAdapterHasOnePageAtB000) {
  MachineConfig config;
  config.monochrome = true;
  Screen screen(Setup::kNothingDefined, config);
  // Without the spy the BIOS would answer as a VGA, and that alone would give a retrace port of 0.
  // Playing a CGA leaves the monochrome adapter as the only reason for it.
  VideoBiosSpy spy(screen.machine, VideoBiosSpy::Adapter::kCga);
  int error = 1;
  screen.lib.DefineWindow(1, 2, 1, 1, 23, 80, error);
  EXPECT_EQ(error, 0) << "no page check on monochrome";
  // Page 2 was asked for; it is replaced by 0 rather than refused.
  EXPECT_EQ(screen.Record(1).page, 0);
  EXPECT_EQ(screen.Record(1).retrace_port, 0) << "snow is a colour adapter's";
  screen.Print(1, "M");
  EXPECT_EQ(screen.machine.memory().Read8(screen.CellAddress(1, 1, 0xB000)), 'M');
  EXPECT_EQ(screen.machine.memory().Read8(screen.CellAddress(1, 1, 0xB800)), 0);
}

TEST(WindowLibraryTest, VideoSegmentIsDecidedAtTheFirstDefineOnly) {
  Screen screen;
  // Installed after the door's windows are defined, so it sees only the calls made by the second
  // definition.
  VideoBiosSpy spy(screen.machine, VideoBiosSpy::Adapter::kCga);
  const uint16_t equipment = screen.machine.memory().Read16(bda::kEquipment);
  // Both bits of the initial video mode set means a monochrome adapter. If the library looked at
  // the equipment word again, the new definition would move to segment B000h.
  screen.machine.memory().Write16(bda::kEquipment, uint16_t(equipment | 0x30));
  int error = 1;
  screen.lib.DefineWindow(2, 0, 24, 1, 25, 80, error);
  EXPECT_EQ(screen.Record(2).screen_segment, 0xB800);
  EXPECT_EQ(spy.Count(0x12), 0) << "the EGA call is made once";
}

// Tab stops lie at columns 9, 17 and so on to 73; after 72 characters the next would be 81, so the
// line ends. Inside an escape sequence a control byte acts at once and the sequence goes on: in
// "ab ESC [1 LF 0C" the line feed moves to row 2, then the digits still join to 10 and take column
// 3 to 13.
TEST(WindowLibraryTest, ControlBytes) {
  const struct {
    const char* name;
    std::string text;
    Cursor cursor;
    std::string row1;
  } kCases[] = {
      {"CR", "abc\r", {1, 1}, Line("abc")},
      {"CR then text", "abc\rX", {1, 2}, Line("Xbc")},
      {"LF keeps the column", "abc\ndef", {2, 7}, Line("abc")},
      {"BS moves back, erases nothing", "abc\b\b", {1, 2}, Line("abc")},
      {"BS then text overwrites", "abc\b\bX", {1, 3}, Line("aXc")},
      {"BS in the left column", "\b\b", {1, 1}, Line("")},
      {"TAB from the left edge", "\t", {1, 9}, Line("")},
      {"TAB on a stop goes to the next", "abcdefgh\tX", {1, 18}, Line("abcdefgh        X")},
      {"TAB from inside a field", "a\tb", {1, 10}, Line("a       b")},
      {"TAB to the last stop", Repeat(71, 'x') + "\t", {1, 73}, Line(Repeat(71, 'x'))},
      {"TAB past the right edge ends the line",
       Repeat(72, 'x') + "\t",
       {2, 1},
       Line(Repeat(72, 'x'))},
      {"BEL does not move", "ab\a", {1, 3}, Line("ab")},
      {"FF clears and homes", "abc\ndef\f", {1, 1}, Line("")},
      {"FF then text", "abc\fX", {1, 2}, Line("X")},
      {"CR inside a sequence", "abcdefghij\x1b[\r5C", {1, 6}, Line("abcdefghij")},
      {"LF inside a sequence", "ab\x1b[1\n0C", {2, 13}, Line("ab")},
      {"BS inside a sequence", "abc\x1b[\b1D", {1, 2}, Line("abc")},
      {"TAB inside a sequence", "\x1b[\t2;3H", {2, 3}, Line("")},
      {"BEL inside a sequence", "\x1b[1\a;5HZ", {1, 6}, Line("    Z")},
      {"text placed at the right edge wraps", Repeat(80, 'y') + "z", {2, 2}, Line(Repeat(80, 'y'))},
  };
  for (const auto& c : kCases) {
    Screen screen;
    screen.Print(1, c.text);
    EXPECT_EQ(screen.CursorOf(1), c.cursor) << c.name;
    // Only window 1 has printed since the setup, so the page's hardware cursor must agree with the
    // window's own.
    EXPECT_EQ(screen.HardwareCursor(), c.cursor) << c.name;
    EXPECT_EQ(screen.Row(1), c.row1) << c.name;
  }
}

TEST(WindowLibraryTest, TabStopsCountFromTheWindowsLeftEdge) {
  Screen screen(Setup::kNothingDefined);
  int error = 1;
  screen.lib.DefineWindow(1, 0, 1, 5, 23, 30, error);
  ASSERT_EQ(error, 0);
  // The window spans columns 5 to 30, so its stops are 13, 21 and 29, where A, B and C land. From
  // column 30 the next stop would be 37, outside the window, and D starts the next row in column
  // 5.
  screen.Print(1, "\tA\tB\tC\tD");
  EXPECT_EQ(screen.Row(1).substr(4, 26), "        A       B       C ");
  EXPECT_EQ(screen.Row(2).substr(4, 2), "D ") << "the fourth stop lies past column 30";
}

TEST(WindowLibraryTest, LineFeedOnTheBottomRowScrollsOnlyTheWindow) {
  Screen screen;
  // The status rows are filled first and checked last, to show that the scroll of window 1 stops
  // at row 23.
  screen.Locate(2, 24, 1);
  screen.Print(2, "status one\r\nstatus two");
  screen.Locate(1, 1, 1);
  screen.Print(1, "first");
  screen.Locate(1, 22, 1);
  screen.Print(1, "second last\r\nlast");
  // Set after the text and before the line feed, so that the row scrolled in can be told by its
  // colour from the rows that only moved.
  screen.Attribute(1, 0x1F);
  // The cursor stands in column 5 behind "last". The bare line feed scrolls rows 1 to 23 up,
  // dropping "first", and the text goes on in column 5 of the emptied row.
  screen.Print(1, "\nnext");

  EXPECT_EQ(screen.Row(1), Line(""));
  EXPECT_EQ(screen.Row(21), Line("second last"));
  EXPECT_EQ(screen.Row(22), Line("last"));
  EXPECT_EQ(screen.Row(23), Line("next", 5)) << "LF keeps the column";
  EXPECT_EQ(screen.Attributes(23), Repeat(80, 0x1F))
      << "the new row is filled in the window's attribute";
  EXPECT_EQ(screen.Attributes(22), Repeat(80, 0x07));
  EXPECT_EQ(screen.Row(24), Line("status one"));
  EXPECT_EQ(screen.Row(25), Line("status two"));
  EXPECT_EQ(screen.CursorOf(1), (Cursor{23, 9}));
}

TEST(WindowLibraryTest, TextIntoColumn80OfTheStatusWindowWrapsAndScrollsIt) {
  Screen screen;
  screen.Locate(1, 23, 1);
  screen.Print(1, "caller text");
  // The three letters take columns 78 to 80. The cursor moves to row 25 as soon as column 80 is
  // filled, without waiting for another character.
  screen.Locate(2, 24, 78);
  screen.Print(2, "abc");
  EXPECT_EQ(screen.Row(24), Line("abc", 78));
  EXPECT_EQ(screen.CursorOf(2), (Cursor{25, 1}));

  screen.Locate(2, 25, 79);
  // y fills column 80 of the window's last row, so the scroll comes before z is placed: "xy" goes
  // up to row 24 and z starts row 25.
  screen.Print(2, "xyz");
  EXPECT_EQ(screen.Row(24), Line("xy", 79)) << "window 2 scrolled up by one";
  EXPECT_EQ(screen.Row(25), Line("z"));
  EXPECT_EQ(screen.Row(23), Line("caller text")) << "window 1 untouched";
  EXPECT_EQ(screen.CursorOf(2), (Cursor{25, 2}));
  EXPECT_EQ(screen.CursorOf(1), (Cursor{23, 12}));
}

// The break comes when a character lands in column 80. In the first case "world" takes columns 76
// to 80, so its d triggers the move; the word is put at the start of row 6 and "!" follows it in
// column 6. In the longest case 78 letters move from columns 3 to 80, and "!" takes column 79.
TEST(WindowLibraryTest, WordWrapMovesTheWordThatReachesTheEdge) {
  const struct {
    const char* name;
    int row, column;  // where the text starts
    std::string text;
    std::vector<std::pair<int, std::string>> rows;
    Cursor cursor;
  } kCases[] = {
      // clang-format off
      {"the word after the last space moves",
       5, 70, "hello world!",
       {{5, Line("hello", 70)}, {6, Line("world!")}},
       {6, 7}},
      {"a space only in the left column does not count: the row wraps where it is",
       5, 1, " " + Repeat(79, 'x') + "yz",
       {{5, Line(" " + Repeat(79, 'x'))}, {6, Line("yz")}},
       {6, 3}},
      {"a space at the edge ends the line with no word",
       5, 76, "abcd ef",
       {{5, Line("abcd", 76)}, {6, Line("ef")}},
       {6, 3}},
      {"on the bottom row the window scrolls and the word follows",
       23, 70, "hello world!",
       {{21, Line("above")}, {22, Line("hello", 70)}, {23, Line("world!")}},
       {23, 7}},
      {"the longest word: a space in column 2",
       5, 1, "a " + Repeat(78, 'w') + "!",
       {{5, Line("a")}, {6, Line(Repeat(78, 'w') + "!")}},
       {6, 80}},
      // clang-format on
  };
  for (const auto& c : kCases) {
    Screen screen;
    // A marker above the bottom row. In the case that starts on row 23 it must turn up on row 21,
    // which proves a scroll of exactly one row.
    screen.Locate(1, 22, 1);
    screen.Print(1, "above");
    // Word wrap is off until this sequence turns it on, and it stays on in the window's record for
    // the following prints.
    screen.Print(1, "\x1b[7h");
    screen.Locate(1, c.row, c.column);
    screen.Print(1, c.text);
    for (const auto& [row, text] : c.rows)
      EXPECT_EQ(screen.Row(row), text) << c.name << ", row " << row;
    EXPECT_EQ(screen.CursorOf(1), c.cursor) << c.name;
    EXPECT_EQ(screen.HardwareCursor(), c.cursor) << c.name;
  }
}

TEST(WindowLibraryTest, MovedWordKeepsItsColoursAndLeavesBlanksInTheCurrentOne) {
  Screen screen;
  screen.Locate(1, 3, 72);
  // "now" is placed in columns 75 to 77 in grey on black; the sequence then makes the background
  // blue, and "er!" fills columns 78 to 80. The "!" reaches the edge and all six letters move,
  // three in 07h and three in 17h.
  screen.Print(1, "\x1b[7hgo now\x1b[44mer!");
  EXPECT_EQ(screen.Row(3), Line("go", 72));
  EXPECT_EQ(screen.Row(4), Line("nower!"));
  EXPECT_EQ(screen.Attributes(4).substr(0, 7), std::string("\x07\x07\x07\x17\x17\x17\x07"));
  EXPECT_EQ(screen.Attributes(3).substr(74, 6), Repeat(6, 0x17)) << "the old cells: blanks in 17h";
}

TEST(WindowLibraryTest, WordWrapOffWrapsInTheMiddleOfAWord) {
  Screen screen;
  // The second sequence has no number, and this is enough to switch the wrapping off again.
  screen.Print(1, "\x1b[7h\x1b[l");
  screen.Locate(1, 5, 70);
  screen.Print(1, "hello world!");
  EXPECT_EQ(screen.Row(5), Line("hello world", 70));
  EXPECT_EQ(screen.Row(6), Line("!"));
}

// The parser's state and the parameters read so far live in the window's record, so a sequence may
// break anywhere, even between the two digits of 33. Bold yellow on blue gives 1Eh: brown 6 plus 8
// for bright, on background 1.
TEST(WindowLibraryTest, EscapeSequenceSplitAcrossTwoPrints) {
  const struct {
    std::string first, second;
  } kSplits[] = {
      // clang-format off
      {"ab\x1b", "[1;33;44mcd\x1b[2;10HX"},
      {"ab\x1b[", "1;33;44mcd\x1b[2;10HX"},
      {"ab\x1b[1;3", "3;44mcd\x1b[2;10HX"},
      {"ab\x1b[1;33;44", "mcd\x1b[2;10HX"},
      {"ab\x1b[1;33;44mcd\x1b[2;", "10HX"},
      // clang-format on
  };
  for (const auto& s : kSplits) {
    Screen screen;
    screen.Print(1, s.first);
    screen.Print(1, s.second);
    // The message leaves out the leading "ab", which is the same in every split.
    EXPECT_EQ(screen.Row(1), Line("abcd")) << s.first.substr(2);
    EXPECT_EQ(screen.Attributes(1).substr(0, 4), std::string("\x07\x07\x1E\x1E"))
        << s.first.substr(2);
    EXPECT_EQ(screen.Row(2), Line("X", 10)) << s.first.substr(2);
  }
}

// Positions are screen coordinates clamped into the window: 1;1 in window 2 is row 24, and row 30
// in window 1 becomes 23. Only the form with 2 clears the screen, so a J without it appears as
// text. Relative moves stop at the edge, as 80 columns right from column 1 ends in column 80.
TEST(WindowLibraryTest, SequencesOnTheScreen) {
  const struct {
    const char* name;
    int window;
    std::string text;
    int row;
    std::string expected;
    Cursor cursor;
  } kCases[] = {
      {"ESC [1;1H in the status window", 2, "abc\x1b[1;1HX", 24, Line("Xbc"), {24, 2}},
      {"ESC [H clamps into the window", 1, "\x1b[30;70HX", 23, Line("X", 70), {23, 71}},
      {"ESC [J prints the letter", 1, "ab\x1b[Jc", 1, Dots("abJc"), {1, 5}},
      {"ESC [K in the middle of a text", 1, "abcdefgh\x1b[5D\x1b[KXY", 1, Line("abcXY"), {1, 6}},
      {"ESC [K at the edge", 1, "\x1b[80C\x1b[K", 1, Repeat(79, '.') + " ", {1, 80}},
      {"ESC [s and ESC [u", 1, "ab\x1b[s\x1b[5;9Hzz\x1b[uc", 1, Dots("abc"), {1, 4}},
      {"ESC [5A two rows below the top", 1, "\x1b[3;4H\x1b[5AX", 1, Dots("X", 4), {1, 5}},
      {"ESC X drops the escape", 1, "a\x1bXb", 1, Dots("aXb"), {1, 4}},
  };
  for (const auto& c : kCases) {
    Screen screen;
    screen.Print(1, Repeat(80, '.'));  // row 1 full of dots, to show what each leaves
    // Needed because the 80th dot has already wrapped the cursor to row 2.
    screen.Locate(1, 1, 1);
    screen.Print(c.window, c.text);
    EXPECT_EQ(screen.Row(c.row), c.expected) << c.name;
    EXPECT_EQ(screen.CursorOf(c.window), c.cursor) << c.name;
  }
}

TEST(WindowLibraryTest, EraseToTheRightUsesTheAttributeAndKeepsTheCursor) {
  Screen screen;
  screen.Print(1, Repeat(80, '.'));
  screen.Locate(1, 1, 61);
  // Changed after the dots are printed, so the 20 erased cells from column 61 on can be told from
  // the 60 that keep 07h.
  screen.Attribute(1, 0x4E);
  screen.Print(1, "\x1b[K");
  EXPECT_EQ(screen.Row(1), Line(Repeat(60, '.')));
  EXPECT_EQ(screen.Attributes(1), Repeat(60, 0x07) + Repeat(20, 0x4E));
  EXPECT_EQ(screen.CursorOf(1), (Cursor{1, 61}));
}

TEST(WindowLibraryTest, ClearingTouchesOnlyTheWindow) {
  // The empty string stands for the direct library call; the other two are printed.
  for (const std::string& clear : {std::string("\x1b[2J"), std::string("\f"), std::string()}) {
    Screen screen;
    // Put on the row right above window 2, where a clear that begins one row too early would wipe
    // it out.
    screen.Print(1, "\x1b[23;1Hcaller");
    screen.Print(2, "one\r\ntwo");
    screen.Attribute(2, 0x70);
    if (clear.empty()) {
      int error = 1;
      screen.lib.ClearWindow(2, error);
      EXPECT_EQ(error, 0);
    } else {
      screen.Print(2, clear);
    }
    const std::string name = clear.empty() ? "ClearWindow" : clear == "\f" ? "FF" : "ESC [2J";
    EXPECT_EQ(screen.Row(24), Line("")) << name;
    EXPECT_EQ(screen.Attributes(25), Repeat(80, 0x70)) << name;
    EXPECT_EQ(screen.Row(23), Line("caller")) << name;
    EXPECT_EQ(screen.CursorOf(2), (Cursor{24, 1})) << name;
    EXPECT_EQ(screen.HardwareCursor(), (Cursor{24, 1})) << name;
  }
}

// The ANSI writer was never chosen for this window. The escape byte takes a cell like any
// character and no colour changes, while CR and LF still act as control bytes.
TEST(WindowLibraryTest, PlainWriterShowsEscapeSequencesAsText) {
  Screen screen(Setup::kNothingDefined);
  int error = 1;
  screen.lib.DefineWindow(1, 0, 1, 1, 23, 80, error);
  screen.lib.ClearWindow(1, error);
  screen.Print(1, "\x1b[2Jab\x1b[31m\r\n");
  EXPECT_EQ(screen.Row(1), Line("\x1b[2Jab\x1b[31m"));
  EXPECT_EQ(screen.Attributes(1), Repeat(80, 0x07));
}

// One is subtracted first, then the low byte is taken as signed, then the result is clamped. Row
// 128 gives 127 and so the last row; 129 gives 128, which reads as -128 and so the first. Row 300
// gives 299, low byte 43, and clamps to 23; column 300 gives the same 43 and is column 44.
TEST(WindowLibraryTest, LocateClampsEachCoordinateAsASignedByte) {
  const struct {
    int window, row, column;
    Cursor cursor;
  } kCases[] = {
      {1, 12, 40, {12, 40}},  {1, 0, 0, {1, 1}},     {1, 24, 81, {23, 80}}, {1, -1, 5, {1, 5}},
      {1, 128, 40, {23, 40}}, {1, 129, 40, {1, 40}}, {1, 200, 40, {1, 40}}, {1, 300, 40, {23, 40}},
      {1, 257, 300, {1, 44}}, {2, 1, 1, {24, 1}},    {2, 25, 80, {25, 80}}, {2, 26, 200, {25, 1}},
  };
  for (const auto& c : kCases) {
    Screen screen;
    screen.Locate(c.window, c.row, c.column);
    const std::string name = std::to_string(c.row) + "," + std::to_string(c.column);
    EXPECT_EQ(screen.CursorOf(c.window), c.cursor) << name;
    EXPECT_EQ(screen.HardwareCursor(), c.cursor) << name;
    // The write offset counts bytes from the start of the page, not of the window: row 12, column
    // 40 is cell 919, offset 1838.
    const int cell = (c.cursor.first - 1) * kColumns + (c.cursor.second - 1);
    EXPECT_EQ(screen.Record(c.window).write_offset, 2 * cell) << name;
  }
}

TEST(WindowLibraryTest, AttributesForNewCharacters) {
  Screen screen;
  screen.Attribute(1, 0x1234);
  screen.Print(1, "a");
  EXPECT_EQ(screen.AttributeAt(1, 1), 0x34) << "the low byte is kept";

  // The foreground's bit 4 becomes bit 7 of the attribute, the blink bit. 17 on 1 is colour 1 plus
  // 80h for the blink plus background 10h, which makes 91h.
  const struct {
    int foreground, background, attribute;
  } kCases[] = {
      {7, 0, 0x07},  {15, 1, 0x1F}, {14, 4, 0x4E}, {0, 7, 0x70},
      {17, 1, 0x91}, {16, 0, 0x80}, {31, 7, 0xFF}, {23, 0, 0x87},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(WindowLibrary::MakeAttribute(c.foreground, c.background), c.attribute)
        << c.foreground << " on " << c.background;
  }
}

TEST(WindowLibraryTest, HardwareCursorIsSetOncePerPrint) {
  Screen screen;
  VideoBiosSpy spy(screen.machine, VideoBiosSpy::Adapter::kAsBuilt);
  screen.Print(1, "hello\r\nworld\x1b[1;33m!");
  // Service 02h sets the cursor. Line ends, text and colour changes in one print must end in a
  // single call, made with the final position.
  EXPECT_EQ(spy.Count(0x02), 1);
  EXPECT_EQ(screen.HardwareCursor(), (Cursor{2, 7}));
  screen.Print(1, "");
  EXPECT_EQ(spy.Count(0x02), 1) << "an empty text does nothing";
}

// What a print leaves behind: video memory's first four pages, the BIOS's cursors, the CRT
// controller's cursor, the video stores counted and each window's record.
struct ScreenState {
  // Only reads, so taking the state does not disturb the comparison after the next print.
  explicit ScreenState(Screen& screen) {
    const auto& memory = screen.machine.memory();
    cells = memory.ReadBytes(0xB8000, 4 * 4096);
    // Eight pages of two bytes each, so a cursor set on the wrong page shows up as well.
    bios_cursors = memory.ReadBytes(bda::kCursorPositions, 16);
    // Registers 0Eh and 0Fh hold the high and low byte of the displayed cursor's address.
    crtc_cursor = {screen.machine.video().crtc(0x0E), screen.machine.video().crtc(0x0F)};
    video_writes = memory.video_writes();
    for (int window : {1, 2}) {
      const WindowRecord& w = screen.Record(window);
      records.push_back({w.cursor_row, w.cursor_col, w.write_offset, w.attribute, w.word_wrap,
                         w.ansi_state, w.ansi_index, w.ansi_params[0], w.ansi_params[1],
                         w.saved_row, w.saved_col});
    }
  }
  // Compares every member, the count of stores included. That count runs from the machine's start,
  // so a caller must take off its own starting value before comparing.
  bool operator==(const ScreenState&) const = default;
  std::string cells, bios_cursors;
  std::vector<int> crtc_cursor;
  uint64_t video_writes;
  std::vector<std::vector<int>> records;
};

// On a CGA every cell is stored on its own after its retrace wait; as built, the characters
// of a run that only places them go into video memory together. Both must leave the same
// screen, cursors, counts and window state after every print, wherever a run starts or
// ends: at a control byte, an escape, the right edge, a sequence split over two prints.
TEST(WindowLibraryTest, RunsOfCharactersStoreWhatOneStoreACellDoes) {
  using Prints = std::vector<std::pair<int, std::string>>;
  // The narrow layout is on page 1 and away from the screen's corner, with one plain and one ANSI
  // window. An error in the page offset or the left edge would go unseen in the door's layout,
  // where both are zero for window 1.
  enum class Windows { kDoorLayout, kNarrowPlainAndAnsi };
  const struct {
    const char* name;
    Windows windows;
    Prints prints;
  } kCases[] = {
      {"a row and a half", Windows::kDoorLayout, {{1, Repeat(120, 'a')}}},
      {"to the edge, then on", Windows::kDoorLayout, {{1, Repeat(79, 'b')}, {1, "cd"}}},
      {"control bytes between runs", Windows::kDoorLayout, {{1, "ab\tcd\bef\rgh\nij\a\fkl"}}},
      {"sequences between runs",
       Windows::kDoorLayout,
       {{1, "x\x1b[1;31my\x1b[5;70Hzzzzzzzzzzzzzzz\x1b[s\x1b[2;3Hq\x1b[uw\x1b[K"}}},
      {"a sequence over two prints",
       Windows::kDoorLayout,
       {{1, "abc\x1b["}, {1, "1;32mdef"}, {1, "g\x1b"}, {1, "[2Ch"}}},
      {"an escape without its bracket", Windows::kDoorLayout, {{1, "ab\x1bQcd\x1b\x1b[0mef"}}},
      {"word wrap across rows",
       Windows::kDoorLayout,
       {{1, "\x1b[7h" + Repeat(75, 'w') + " many words that run over the edge " + Repeat(90, 'v') +
                " end"}}},
      {"past the bottom row",
       Windows::kDoorLayout,
       {{1, "\x1b[23;1H" + Repeat(200, 'p') + "\r\nnext"}}},
      {"the status rows to column 80",
       Windows::kDoorLayout,
       {{2, "\x1b[24;1H" + Repeat(80, 's')}, {2, "\x1b[25;75Hmore than fits"}}},
      {"attributes between runs",
       Windows::kDoorLayout,
       {{1, "plain"}, {1, "\x1b[1;33;44mbright\x1b[0m again"}}},
      {"narrow windows off the corner",
       Windows::kNarrowPlainAndAnsi,
       {{1, "plain writer: \x1b[1;31m is text here, and it runs over " + Repeat(40, 'n')},
        {2, "ansi \x1b[7hwriter in a narrow window, wrapping its words " + Repeat(25, 'm')},
        {1, "\t\x1b\b\bx"}}},
  };
  for (const auto& c : kCases) {
    Screen cga(Setup::kNothingDefined);
    // Has to be in place before any window of this PC is defined, because the definition decides
    // whether stores wait for the retrace. The second PC gets no spy.
    VideoBiosSpy spy(cga.machine, VideoBiosSpy::Adapter::kCga);
    Screen as_built(Setup::kNothingDefined);
    for (Screen* screen : {&cga, &as_built}) {
      if (c.windows == Windows::kDoorLayout) {
        screen->DefineDoorWindows();
        continue;
      }
      int error = 1;
      screen->lib.DefineWindow(1, 1, 5, 11, 8, 40, error);
      screen->lib.DefineWindow(2, 1, 12, 31, 14, 50, error);
      screen->lib.SetWindowAnsi(2, error);
      ASSERT_EQ(error, 0) << c.name;
    }
    // Makes sure the two PCs really take different ways of storing. If both had the same retrace
    // port setting, the comparison below would pass without proving anything.
    ASSERT_NE(cga.Record(1).retrace_port, 0) << c.name;
    ASSERT_EQ(as_built.Record(1).retrace_port, 0) << c.name;
    // Taken after the setup, so that only the stores made by the prints are compared.
    const uint64_t cga_before = cga.machine.memory().video_writes();
    const uint64_t as_built_before = as_built.machine.memory().video_writes();
    for (size_t i = 0; i < c.prints.size(); ++i) {
      cga.Print(c.prints[i].first, c.prints[i].second);
      as_built.Print(c.prints[i].first, c.prints[i].second);
      // Compared after each print and not only at the end, so that a difference is reported at the
      // print where it first appears and cannot be covered by a later scroll or clear.
      ScreenState on_cga(cga), on_as_built(as_built);
      on_cga.video_writes -= cga_before;
      on_as_built.video_writes -= as_built_before;
      EXPECT_TRUE(on_cga == on_as_built) << c.name << ", print " << i;
      // Already part of the comparison above, but that one reports only true or false; this one
      // shows the differing contents.
      EXPECT_EQ(on_cga.cells, on_as_built.cells) << c.name << ", print " << i;
    }
  }
}

// Ports 42h, 43h and 61h as the program sees them, noted on the way to the real timer.
struct SpeakerPorts : PortDevice {
  // Takes over the ports from the device mapped there and passes each access on to the timer, so
  // the tones still sound. Reads and writes go into one list, which keeps their order. The object
  // must live as long as the program uses these ports.
  explicit SpeakerPorts(Machine& m) : machine(m) {
    machine.MapPorts(0x42, 2, this);
    machine.MapPorts(0x61, 1, this);
  }
  uint8_t In(uint16_t port) override {
    const uint8_t value = machine.pit().In(port);
    accesses.push_back({'i', port, value});
    return value;
  }
  void Out(uint16_t port, uint8_t value) override {
    accesses.push_back({'o', port, value});
    machine.pit().Out(port, value);
  }
  struct Access {
    char direction;
    uint16_t port;
    uint8_t value;
    bool operator==(const Access&) const = default;
  };
  Machine& machine;
  std::vector<Access> accesses;
};

TEST(WindowLibraryTest, BellSoundsTwoTonesAndPutsPort61Back) {
  Screen screen;
  // Written before the ports are watched, so it is not in the list. Bits 0 and 1 are clear, so the
  // speaker is off, while bits 2 and 3 are set and must survive the bell.
  screen.machine.Out(0x61, 0x0C);
  SpeakerPorts ports(screen.machine);
  screen.Print(1, "a\ab");
  EXPECT_EQ(screen.Row(1), Line("ab"));
  // The timer's clock divided by each count: 3840 gives 310 Hz and 10240 gives 116 Hz after the
  // division drops the fraction. Each 0 is the speaker going silent.
  EXPECT_EQ(screen.pc.speaker.tones,
            (std::vector<uint32_t>{1193182 / 0x0F00, 0, 1193182 / 0x2800, 0}));

  // Six accesses for each tone: three to load the counter, then a read of port 61h, a write with
  // the speaker on and a write of the value read.
  ASSERT_EQ(ports.accesses.size(), 12u);
  // The readings at places 3 and 9 are used to build the expected list, because only their low
  // four bits are known from the 0Ch written above. The second reading may differ from the first
  // in the others.
  const uint8_t first = ports.accesses[3].value;
  const uint8_t second = ports.accesses[9].value;
  EXPECT_EQ(first & 0x0F, 0x0C);
  using A = SpeakerPorts::Access;
  // clang-format off
  const std::vector<A> expected = {
      {'o', 0x43, 0xB6}, {'o', 0x42, 0x00}, {'o', 0x42, 0x0F},  // channel 2 at 0F00h
      {'i', 0x61, first}, {'o', 0x61, uint8_t(first | 3)}, {'o', 0x61, first},
      {'o', 0x43, 0xB6}, {'o', 0x42, 0x00}, {'o', 0x42, 0x28},  // channel 2 at 2800h
      {'i', 0x61, second}, {'o', 0x61, uint8_t(second | 3)}, {'o', 0x61, second},
  };
  // clang-format on
  EXPECT_EQ(ports.accesses, expected);
}

// A CRT status port that plays the retrace bit as a script, and notes for each read whether
// interrupts were enabled and how many cells had been stored by then.
struct ScriptedStatusPort : PortDevice {
  // Mapped over the adapter's own status port, so it takes effect for the prints that follow its
  // construction. The counter is a callback because its value is needed at the moment of each
  // read.
  ScriptedStatusPort(Machine& m, uint16_t port, std::function<uint64_t()> stores_so_far)
      : machine(m), stores(std::move(stores_so_far)) {
    machine.MapPorts(port, 1, this);
  }
  uint8_t In(uint16_t) override {
    // In retrace, then out of it, then out again, then in: each wait has work to do.
    static constexpr uint8_t kScript[] = {1, 0, 0, 1};
    // The number of reads so far chooses the step, so it must be looked up before this read is
    // added. One full wait uses exactly four reads and leaves the script at its start for the
    // next.
    const uint8_t value = kScript[reads.size() % 4];
    reads.push_back({value, machine.interrupts_enabled(), stores()});
    return value;
  }
  void Out(uint16_t, uint8_t) override {}
  struct Read {
    uint8_t value;
    bool interrupts_enabled;
    uint64_t stores_before;
  };
  Machine& machine;
  std::function<uint64_t()> stores;
  std::vector<Read> reads;
};

TEST(WindowLibraryTest, OnACgaEveryStoreWaitsForTheStartOfARetrace) {
  Screen screen(Setup::kNothingDefined);
  VideoBiosSpy spy(screen.machine, VideoBiosSpy::Adapter::kCga);
  // Defined only now, after the spy is in place, so that the library finds a CGA and keeps a
  // retrace port for both windows.
  screen.DefineDoorWindows();
  // The status port lies 6 above the controller's base: 3D4h + 6 = 3DAh on a colour adapter.
  const uint16_t status_port = uint16_t(screen.machine.memory().Read16(bda::kCrtcBase) + 6);
  EXPECT_EQ(status_port, 0x3DA);
  EXPECT_EQ(screen.Record(1).retrace_port, status_port);
  EXPECT_EQ(screen.Record(2).retrace_port, status_port);

  // The adapter's own status port lets every wait end.
  screen.Print(2, "\x1b[7hon the adapter's port");
  EXPECT_EQ(screen.Row(24), Line("on the adapter's port"));

  Machine& machine = screen.machine;
  ScriptedStatusPort port(machine, status_port,
                          [&machine] { return machine.memory().video_writes(); });
  screen.Print(1, "A");
  ASSERT_EQ(port.reads.size(), 4u);
  // The first two reads wait for a running retrace to end, with interrupts enabled. The last two
  // wait for the next one to start with interrupts off, so that no handler can run between seeing
  // its start and storing the cell.
  const bool expected_interrupts[] = {true, true, false, false};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(port.reads[i].interrupts_enabled, expected_interrupts[i]) << "read " << i;
    // The count has not changed by the fourth read, so the store comes after the whole wait.
    EXPECT_EQ(port.reads[i].stores_before, port.reads[0].stores_before) << "read " << i;
  }
  EXPECT_TRUE(machine.interrupts_enabled());
  EXPECT_EQ(screen.Row(1), Line("A"));

  // Every cell stored waits once: six placed, two moved and two blanked by the word move,
  // twenty blanked by ESC [K.
  port.reads.clear();
  // Placed from column 76, the d lands in column 80 and "cd" moves to row 2, where e follows in
  // column 3. That is 6 cells placed, 2 moved and 2 blanked; erasing columns 61 to 80 adds 20.
  // Thirty stores at four reads each make 120 reads.
  screen.Print(1, "\x1b[1;76H\x1b[7hab cde\x1b[1;61H\x1b[K");
  EXPECT_EQ(port.reads.size(), 4u * (6 + 2 + 2 + 20));
  EXPECT_EQ(screen.Row(2), Line("cde"));
}

}  // namespace
