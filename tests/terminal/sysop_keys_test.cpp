/*
 * Checks what the sysop's function and Alt keys do, both handed straight to HandleSysopKey and
 * pressed while InputLine waits for the caller. The table cases load five caller-record flags,
 * pass in one key and compare all five afterwards. The remaining tests look at what people would
 * see: the status rows, the local screen and the bytes the caller received. A flag is on at -1 and
 * off at 0; other values are left as they are.
 */
#include "terminal/sysop_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/case_name.h"
#include "platform/program_end.h"
#include "terminal/door_fixture.h"
#include "terminal/input_line.h"

namespace electa::testing {
namespace {

// An extended key as HandleSysopKey takes it: a zero byte, then the scan code. The zero is built
// by count because a "\0" literal would convert to an empty string.
std::string Key(char scan) {
  return std::string(1, '\0') + scan;
}

// PC keyboard scan codes, the second byte of an extended key.
constexpr char kF1 = 59, kF3 = 61, kF4 = 62, kF7 = 65, kF8 = 66, kF10 = 68;
constexpr char kAltX = 45, kAltN = 49;

// The five board flags the sysop switches.
struct Flags {
  // Equality covers all five members, so a case also fails when a key disturbs a flag it should
  // not touch.
  float printer = 0, page_bell = 0, caller_alarm = 0, exit_to_dos = 0, sysop_next = 0;
  bool operator==(const Flags&) const = default;
};

// Lets a failed comparison print readable flags, for example "P-1 B0 A0 X0 N0" with only the
// printer on.
void PrintTo(const Flags& x, std::ostream* os) {
  *os << "P" << x.printer << " B" << x.page_bell << " A" << x.caller_alarm << " X" << x.exit_to_dos
      << " N" << x.sysop_next;
}

struct ToggleCase {
  const char* name;
  char scan;
  Flags before, after;
};
using electa::testing::PrintTo;  // a case prints as its name

class SysopKeyToggles : public ::testing::TestWithParam<ToggleCase> {
 protected:
  void Set(const Flags& x) {
    terminal::CallerRecord& c = f.door.caller;
    c.PrinterOn = x.printer, c.PageBellOn = x.page_bell, c.CallerAlarmOn = x.caller_alarm;
    c.ExitToDos = x.exit_to_dos, c.SysopNext = x.sysop_next;
  }
  // The values are matched to Flags by position, so this order must stay that of its members.
  Flags Get() {
    const terminal::CallerRecord& c = f.door.caller;
    return {c.PrinterOn, c.PageBellOn, c.CallerAlarmOn, c.ExitToDos, c.SysopNext};
  }
  DoorFixture f;
};

TEST_P(SysopKeyToggles, SwitchTheirFlag) {
  const ToggleCase& c = GetParam();
  Set(c.before);
  float deadline = 1000;
  terminal::HandleSysopKey(f.door, Key(c.scan), deadline);
  EXPECT_EQ(Get(), c.after);
  // Switching a flag must leave the input deadline alone.
  EXPECT_EQ(deadline, 1000);
}

// An empty {} means all flags off. Alt-X with both flags on turns exit_to_dos from -1 to 0 and
// clears sysop_next too, so nothing stays on. With exit_to_dos at 2 there is no switch, and
// sysop_next keeps its -1.
INSTANTIATE_TEST_SUITE_P(
    Keys, SysopKeyToggles,
    ::testing::Values(ToggleCase{"F3On", kF3, {}, {-1, 0, 0, 0, 0}},
                      ToggleCase{"F3Off", kF3, {-1, 0, 0, 0, 0}, {}},
                      ToggleCase{"F4On", kF4, {}, {0, -1, 0, 0, 0}},
                      ToggleCase{"F7On", kF7, {}, {0, 0, -1, 0, 0}},
                      ToggleCase{"F7Off", kF7, {0, 0, -1, 0, 0}, {}},
                      // A value that is neither on nor off stays.
                      ToggleCase{"F3LeavesOtherValues", kF3, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
                      // Exit-to-DOS and sysop-next: switching one clears the other.
                      ToggleCase{"AltXWithSysopNextOn", kAltX, {0, 0, 0, 0, -1}, {0, 0, 0, -1, 0}},
                      ToggleCase{"AltXAgain", kAltX, {0, 0, 0, -1, 0}, {}},
                      ToggleCase{"AltXWithBothOn", kAltX, {0, 0, 0, -1, -1}, {}},
                      ToggleCase{"AltNWithExitToDosOn", kAltN, {0, 0, 0, -1, 0}, {0, 0, 0, 0, -1}},
                      ToggleCase{"AltNAgain", kAltN, {0, 0, 0, 0, -1}, {}},
                      ToggleCase{
                          "AltXLeavesOtherValues", kAltX, {0, 0, 0, 2, -1}, {0, 0, 0, 2, -1}},
                      ToggleCase{"F1Ignored", kF1, {-1, 0, -1, 0, -1}, {-1, 0, -1, 0, -1}},
                      // F10 belongs to InputLine: HandleSysopKey does nothing with it.
                      ToggleCase{"F10Ignored", kF10, {}, {}}),
    electa::testing::CaseName{});

class SysopKeysTest : public ::testing::Test {
 protected:
  void SetUp() override { f.OpenRemote(); }
  // The flags field of the status line: "(" and the letters of the flags that are on.
  std::string StatusFlags() { return f.Row(24).substr(39, 5); }
  DoorFixture f;
};

TEST_F(SysopKeysTest, F4TwiceRedrawsTheStatusLineEachTime) {
  float deadline = 0;
  terminal::HandleSysopKey(f.door, Key(kF4), deadline);
  EXPECT_EQ(StatusFlags(), "(B)  ");
  terminal::HandleSysopKey(f.door, Key(kF4), deadline);
  // The trailing blanks matter: writing just "()" over the earlier "(B)" would leave "())" on the
  // row.
  EXPECT_EQ(StatusFlags(), "()   ");
  EXPECT_EQ(f.door.caller.PageBellOn, 0);
}

TEST_F(SysopKeysTest, AltXShowsOnTheStatusLine) {
  float deadline = 0;
  f.door.caller.SysopNext = -1;
  terminal::HandleSysopKey(f.door, Key(kAltX), deadline);
  // Column 68 holds the start time, the letters and then the clock. The 1 of the clock right after
  // X shows that the N is gone.
  EXPECT_EQ(f.Row(25).substr(67, 7), "12:00X1");
}

TEST_F(SysopKeysTest, KeysDuringAnInputActAndTheInputGoesOn) {
  f.door.startup.AllowedKeys = "1234";
  // Both keys wait on the local keyboard before the input starts. They act although AllowedKeys
  // holds only digits, and neither uses up the single character the answer may have.
  f.pc.keys.Press(0, kF3);
  f.pc.keys.Press(0, kF7);
  f.caller.Send("2\r");
  terminal::InputLine(f.door, "Enter candidates number: ", 0, 1, 14);
  EXPECT_EQ(f.door.input.InputText, "2");
  EXPECT_EQ(f.door.caller.PrinterOn, -1);
  EXPECT_EQ(f.door.caller.CallerAlarmOn, -1);
  EXPECT_EQ(StatusFlags(), "(PA) ");
}

TEST_F(SysopKeysTest, F8SendsTheCallerBackToTheBoard) {
  f.pc.keys.Press(0, kF8);
  // F8 ends the program from inside InputLine, so the call throws instead of returning an answer.
  EXPECT_THROW(terminal::InputLine(f.door, "", 0, 0, 14), platform::ProgramEnd);
  const std::string seen = f.TakeReceived();
  EXPECT_NE(seen.find("\r\n\r\n\r\n\x1b[1;31;40mSysop requested you return to THE TEST "
                      "BOARD...\x07\r\n"),
            std::string::npos);
  // The message's row is searched for, not assumed, within window 1's 23 rows. Without this flag
  // the test would pass even if no row matched.
  bool shown = false;
  for (int row = 1; row <= 23; ++row) {
    if (f.Row(row).rfind("Sysop requested you return to THE TEST BOARD...", 0) == 0) {
      shown = true;
      EXPECT_EQ(f.Attribute(row, 1), 0x0C);
    }
  }
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace electa::testing
