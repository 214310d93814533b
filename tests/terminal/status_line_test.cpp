// The sysop's status rows, cell for cell: characters and attributes of rows 24 and 25 for
// the example caller and for each field's variations, and the cursor put back afterwards.
#include "terminal/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registers.h"
#include "platform/video.h"
#include "terminal/door_fixture.h"
#include "terminal/output_engine.h"

namespace electa::terminal {
namespace {

using testing::DoorFixture;

constexpr char kCallerRow = 0x70;    // black on light grey
constexpr char kNode = 0x4E;         // yellow on red
constexpr char kBanner = 0x71;       // blue on light grey
constexpr char kFlags = char(0x87);  // blinking light grey on black
constexpr char kUntouched = 0x07;    // column 80 is never written

// `text` written over `row` from column `at` (1-based).
std::string Put(std::string row, int at, const std::string& text) {
  return row.replace(size_t(at - 1), text.size(), text);
}
std::string Blank() {
  return std::string(80, ' ');
}

// The example: node 1 on a sharing system, a 2400 caller JOHN SMITH with the page bell on,
// colour graphics, 45 minutes left, started at 12:00; the clock says 12:00.
void Example(DoorFixture& f) {
  f.OpenRemote();
  f.door.caller.PageBellOn = -1;
}

std::string ExampleRow24() {
  std::string row = Put(Blank(), 1, "1  (2400) JOHN SMITH");
  row = Put(row, 40, "(B)");
  row = Put(row, 46, "(GR)");
  return Put(row, 62, "Timeleft :  45");
}

std::string ExampleRow25() {
  std::string row = Put(Blank(), 1, " Quillwork 4.0B" + std::string(17, ' ') + "ELECTA.EXE 1.0");
  return Put(row, 68, "12:00 12:00");
}

std::string Attributes(char first_two, char rest) {
  std::string attributes = std::string(2, first_two) + std::string(77, rest);
  return attributes + kUntouched;
}

TEST(StatusLineTest, TheExampleCellForCell) {
  DoorFixture f;
  Example(f);
  UpdateStatusLine(f.door);
  EXPECT_EQ(f.Row(24), ExampleRow24());
  EXPECT_EQ(f.Attributes(24), Attributes(kNode, kCallerRow));
  EXPECT_EQ(f.Row(25), ExampleRow25());
  std::string row25 = std::string(15, kBanner) + std::string(64, kCallerRow) + kUntouched;
  EXPECT_EQ(f.Attributes(25), row25);
}

struct FieldCase {
  const char* name;
  void (*set_up)(DoorFixture&);
  int row, column;
  std::string text;
  std::string attributes;  // empty: not checked
};

TEST(StatusLineTest, EachFieldFollowsTheRecord) {
  const std::string long_name(40, 'N');
  const FieldCase cases[] = {
      {"local call", [](DoorFixture& f) { f.MakeLocal(); }, 24, 1, "1  (Local) JOHN SMITH   ", ""},
      {"no sharing: two grey blanks",
       [](DoorFixture& f) {
         f.door.startup.SharingActive = 0;
         f.door.caller.Node = 7;
       },
       24, 1, "   (2400)", std::string(9, kCallerRow)},
      {"two-digit node", [](DoorFixture& f) { f.door.caller.Node = 12; }, 24, 1, "12 (2400)",
       std::string(2, kNode) + std::string(7, kCallerRow)},
      {"a long name pushes the flags right",
       [](DoorFixture& f) { f.door.caller.UserName = std::string(40, 'N'); }, 24, 11,
       long_name + "()(GR)", ""},
      {"all three flags",
       [](DoorFixture& f) {
         f.door.caller.PrinterOn = -1;
         f.door.caller.PageBellOn = -1;
         f.door.caller.CallerAlarmOn = -1;
       },
       24, 40, "(PBA) (GR)", ""},
      {"a flag shows only at exactly -1", [](DoorFixture& f) { f.door.caller.PrinterOn = 1; }, 24,
       40, "()    (GR)", ""},
      {"plain caller", [](DoorFixture& f) { f.door.caller.AnsiMode = 0; }, 24, 46, "(NGR)", ""},
      {"avatar caller", [](DoorFixture& f) { f.door.caller.AnsiMode = 2; }, 24, 46, "(AVT)", ""},
      {"unknown graphics mode", [](DoorFixture& f) { f.door.caller.AnsiMode = 3; }, 24, 46, "()   ",
       ""},
      {"time left below zero", [](DoorFixture& f) { f.door.caller.MinutesLeft = -3; }, 24, 62,
       "Timeleft : -3   ", ""},
      {"exit to DOS and sysop next",
       [](DoorFixture& f) {
         f.door.caller.ExitToDos = -1;
         f.door.caller.SysopNext = -1;
       },
       25, 68, "12:00XN12:00",
       std::string(5, kCallerRow) + std::string(2, kFlags) + std::string(5, kCallerRow)},
      {"sysop next alone", [](DoorFixture& f) { f.door.caller.SysopNext = -1; }, 25, 68,
       "12:00N12:00 ", std::string(5, kCallerRow) + kFlags + std::string(6, kCallerRow)},
      {"the clock as it stands",
       [](DoorFixture& f) { f.pc.clock.Set(platform::FromCivil(2026, 12, 20, 9, 7, 59)); }, 25, 68,
       "12:00 09:07", ""},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture f;
    f.OpenRemote();
    c.set_up(f);
    UpdateStatusLine(f.door);
    EXPECT_EQ(f.Row(c.row).substr(size_t(c.column - 1), c.text.size()), c.text);
    if (!c.attributes.empty()) {
      EXPECT_EQ(f.Attributes(c.row).substr(size_t(c.column - 1), c.attributes.size()),
                c.attributes);
    }
  }
}

TEST(StatusLineTest, ControlBytesInTheNameAreShownNotActedOn) {
  DoorFixture f;
  f.OpenRemote();
  std::string text = "caller text";
  PrintText(f.door, text, 0, 0, 7);
  f.door.caller.UserName = "EVIL\x1b[2J\r\n\x1b[uX";
  UpdateStatusLine(f.door);
  const std::string stand_in(1, char(254));
  EXPECT_EQ(f.Row(24).substr(0, 24),
            "1  (2400) EVIL" + stand_in + "[2J" + stand_in + stand_in + stand_in + "[uX");
  EXPECT_EQ(f.Row(24).substr(39, 2), "()");
  EXPECT_EQ(f.Row(1).substr(0, 11), "caller text");
  EXPECT_EQ(f.Row(25).substr(0, 15), " Quillwork 4.0B");
}

// Notes each INT 10h cursor-shape call on its way to the BIOS.
struct CursorShapeSpy {
  explicit CursorShapeSpy(platform::Machine& m) : machine(m), original(m.GetVector(0x10)) {
    machine.SetVector(0x10, machine.InstallRoutine(
                                [this](platform::Registers& regs) {
                                  if (regs.Ah() == 0x01) shapes.push_back(regs.cx);
                                  machine.CallRoutine(original, regs);
                                },
                                "cursor shape spy"));
  }
  platform::Machine& machine;
  platform::FarPtr original;
  std::vector<uint16_t> shapes;
};

TEST(StatusLineTest, TheCursorGoesBackWhereItWasInTheCallerWindow) {
  DoorFixture f;
  f.OpenRemote();
  CursorShapeSpy spy(f.machine);
  std::string text = "@X1Ehalf a line";
  PrintText(f.door, text, 0, 0, 7);
  spy.shapes.clear();
  f.door.output.CurrentBackground = 1;

  UpdateStatusLine(f.door);
  EXPECT_EQ(f.door.CurrentWindow, 1);
  EXPECT_EQ(f.Cursor(1), std::make_pair(1, 12));
  // Hidden while the rows are drawn, shown again after.
  EXPECT_EQ(spy.shapes, (std::vector<uint16_t>{0x2607, 0x0607}));
  EXPECT_TRUE(f.machine.video().cursor_visible());
  EXPECT_EQ(f.machine.video().cursor_row(), 0);
  EXPECT_EQ(f.machine.video().cursor_col(), 11);

  // Output goes on at the same spot in the same colour; window 2 is left in the input colour.
  std::string more = " more";
  PrintText(f.door, more, 0, 0, kKeepColor);
  EXPECT_EQ(f.Row(1).substr(0, 16), "half a line more");
  EXPECT_EQ(f.Attribute(1, 16), 0x1E);
  EXPECT_EQ(f.door.library.state().blocks[1].window.attribute, 0x1B);  // light cyan on blue
}

TEST(StatusLineTest, EveryPrintRedrawsIt) {
  DoorFixture f;
  f.OpenRemote();
  f.door.caller.MinutesLeft = 30;
  EmitCodedText(f.door, "x");
  EXPECT_EQ(f.Row(24).substr(61, 14), "Timeleft :  30");
}

}  // namespace
}  // namespace electa::terminal
