// The frame every reader shares: a drop file that is missing or cannot be read ends the
// door with a message and exit code 0, and the log-off minute of a grant.
#include "door/read_drop_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "door_run.h"
#include "lowlevel/serial/serial_driver.h"
#include "terminal/time_limit.h"

namespace electa::door {
namespace {

using testing::DoorRun;

TEST(ReadDropFileTest, AMissingOrUnreadableDropFileEndsTheDoorWithAMessage) {
  const struct {
    const char* drop_file;
    const char* options;
    bool folder_in_its_place;
    const char* message;
  } kCases[] = {
      {"PCBOARD.SYS", "", false, "Could not find ( PCBOARD.SYS )!"},
      {"PCBOARD.SYS", "PCB121", false, "Could not find ( PCBOARD.SYS )!"},
      {"DOOR.SYS", "", false, "Could not find ( DOOR.SYS )!"},
      {"CALLINFO.BBS", "", false, "Could not find ( CALLINFO.BBS )!"},
      {"DORINFO1.DEF", "", false, "Could not find ( DORINFO1.DEF )!"},
      {"C:\\NOWHERE\\DOOR.SYS", "", false, "Could not find ( C:\\NOWHERE\\DOOR.SYS )!"},
      {"DOOR.SYS", "", true, "Could not read ( DOOR.SYS )!"},
      {"PCBOARD.SYS", "", true, "Could not read ( PCBOARD.SYS )!"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    DoorRun run;
    run.WriteConfiguration(c.drop_file);
    if (c.folder_in_its_place) std::filesystem::create_directory(run.folder.File(c.drop_file));
    EXPECT_EQ(run.Start(std::string("ELECTA.CFG ") + c.options), 0);
    EXPECT_EQ(run.console_text(), std::string(c.message) + "\r\n");
    EXPECT_EQ(run.AttributeOf(c.message), 0x0C);  // light red on black, in the caller window
    EXPECT_EQ(run.PortState(), lowlevel::comm_error::kNotOpen);
    EXPECT_EQ(run.com1.received, "");
    EXPECT_EQ(run.door->caller.SysopName, "SYSOP ONE");
  }
}

TEST(ReadDropFileTest, TheLogoffMinuteOfAGrant) {
  const struct {
    int minute;
    double granted;
    float logoff;
  } kCases[] = {
      {720, 45, 765},
      {23 * 60 + 50, 30, 20},  // past midnight
      {720, 45.5, 766},        // halves to even
      {720, 44.5, 764},
      {720, 0, 720},
      {720, 1439, 719},
      {720, 1440, 719},  // a day or more: the longest a minute of the day can hold
      {720, 32767, 719},
      {0, std::numeric_limits<double>::infinity(), 1439},
      {720, -5, 720},  // no time left
      {720, std::nan(""), 720},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(LogoffMinute(c.minute, c.granted), c.logoff) << c.minute << " + " << c.granted;
  }
}

TEST(ReadDropFileTest, ALogonBeforeMidnightRunsOutAfterIt) {
  DoorRun run(platform::FromCivil(2026, 12, 20, 23, 50, 0));
  run.WriteConfiguration("DOOR.SYS");
  run.WriteFile("DOOR.SYS",
                testing::JoinLines({"COM0:", "0", "8", "1", "N", "N", "N", "N", "N", "JOHN SMITH",
                                    "", "", "", "", "10", "1", "", "1800", "30"}));
  ASSERT_EQ(run.Start("ELECTA.CFG"), DoorRun::kReturned);
  EXPECT_EQ(run.caller().LogoffTime, 20);
  EXPECT_EQ(run.caller().MinutesLeft, 30);
  run.pc.clock.Set(platform::FromCivil(2026, 12, 21, 0, 5, 0));
  EXPECT_EQ(terminal::ComputeMinutesLeft(*run.door), 15);
}

}  // namespace
}  // namespace electa::door
