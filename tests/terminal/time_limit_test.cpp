/*
 * Pins down the caller's time limit at two levels: the minute arithmetic of ComputeMinutesLeft,
 * and the warnings and forced end that PrintText and InputLine produce from it. The tests move the
 * fixture's clock, keep the log-off time as minutes after midnight, and compare what the caller
 * received and what the screen rows show. Order matters within a test, because a reading on a door
 * can depend on the reading before it: the same clock time can mean almost a day left on a new
 * door and time up on one already read.
 */
#include "terminal/time_limit.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/case_name.h"
#include "platform/program_end.h"
#include "terminal/door_events.h"
#include "terminal/door_fixture.h"
#include "terminal/input_line.h"
#include "terminal/output_engine.h"
#include "terminal/sysop_keys.h"

namespace electa::testing {
namespace {

using terminal::ComputeMinutesLeft;

struct MinutesCase {
  float logoff_time;
  int hour, minute;
  float minutes_left;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// MinutesCase.
void PrintTo(const MinutesCase& c, std::ostream* os) {
  *os << "logoff " << c.logoff_time << " at " << c.hour << "h" << c.minute;
}

class MinutesLeft : public ::testing::TestWithParam<MinutesCase> {};

TEST_P(MinutesLeft, CountsToTheLogoffMinuteReadingAnEarlierOneAsAfterMidnight) {
  const MinutesCase& c = GetParam();
  DoorFixture f;
  // The 30 seconds show that only whole clock minutes count: 9:50:30 with a log-off at 600 gives
  // 10, not 9.5.
  f.pc.clock.Set(Clock(c.hour, c.minute, 30));
  f.door.caller.LogoffTime = c.logoff_time;
  EXPECT_EQ(ComputeMinutesLeft(f.door), c.minutes_left);
}

// A negative difference wraps by 1440: at 10:01, 600 - 601 = -1 becomes 1439, and at 23:50, 30 -
// 1430 = -1400 becomes 40. A difference of zero stays 0. Each case has a new DoorFixture, so no
// earlier reading can turn the 1439 into time up.
INSTANTIATE_TEST_SUITE_P(Table, MinutesLeft,
                         ::testing::Values(MinutesCase{600, 9, 50, 10}, MinutesCase{600, 10, 0, 0},
                                           MinutesCase{600, 10, 1, 1439},
                                           MinutesCase{30, 23, 50, 40}, MinutesCase{0, 0, 0, 0},
                                           MinutesCase{1439, 0, 0, 1439}),
                         electa::testing::CaseName{});

class TimeLimitTest : public ::testing::Test {
 protected:
  void SetUp() override { f.OpenRemote(); }

  // Prints a text at a moment of the day; false when the door closed.
  bool PrintAt(MachineTime when, const std::string& what) {
    // The clock is set first because the time check runs inside PrintText.
    f.pc.clock.Set(when);
    std::string text = what;
    // Time up leaves PrintText as a ProgramEnd exception; catching it here lets the test go on to
    // inspect the output.
    try {
      terminal::PrintText(f.door, text, 0, 0, 7);
    } catch (const platform::ProgramEnd&) {
      return false;
    }
    return true;
  }

  // Rows count from 1, so 0 can mean "not found". Callers assert on that before using row + 1,
  // which would otherwise quietly point at row 1.
  int RowWith(const std::string& text) {
    for (int row = 1; row <= 23; ++row) {
      if (f.Row(row).find(text) != std::string::npos) return row;
    }
    return 0;
  }

  DoorFixture f;
};

TEST_F(TimeLimitTest, WarnsOnceAtFiveThreeAndOneMinuteThenEndsAtTimeUp) {
  // 727 is 12:07, so the minutes left are 727 minus the clock's minute of the day.
  f.door.caller.LogoffTime = 12 * 60 + 7;
  ASSERT_TRUE(PrintAt(Clock(12, 0, 0), "A"));  // 7 left
  ASSERT_TRUE(PrintAt(Clock(12, 2, 0), "B"));  // 5 left
  // Still 5 left, as seconds are ignored, so this proves the warning is not repeated within its
  // minute.
  ASSERT_TRUE(PrintAt(Clock(12, 2, 30), "C"));
  ASSERT_TRUE(PrintAt(Clock(12, 3, 0), "D"));  // 4: nothing
  ASSERT_TRUE(PrintAt(Clock(12, 4, 0), "E"));  // 3
  ASSERT_TRUE(PrintAt(Clock(12, 6, 0), "F"));  // 1
  ASSERT_TRUE(PrintAt(Clock(12, 6, 59), "G"));
  EXPECT_FALSE(PrintAt(Clock(12, 7, 0), "H"));  // time up

  const std::string seen = f.TakeReceived();
  const std::string red = "\x1b[1;31;40m";
  const std::string grey = "\x1b[0;37;40m";
  // Each warning comes after the text's own colour and before its characters, so the text
  // then shows in the warning's colour.
  EXPECT_EQ(grey + "A" + grey + "\r\n" + red + "You have 5 minutes remaining.\x07\r\nB" + grey +
                "C" + grey + "D" + grey + "\r\n" + red + "You have 3 minutes remaining.\x07\r\nE" +
                grey + "\r\n" + red + "You have 1 minute remaining.\x07\r\nF" + grey + "G" + grey +
                "\r\n\r\n" + red + "Sorry, but your time is up!\x07\r\n",
            seen);
  EXPECT_EQ(f.door.input.LastTimeWarning, 99);
  const int row = RowWith("You have 5 minutes remaining.");
  ASSERT_GT(row, 0);
  EXPECT_EQ(f.Row(row + 1)[0], 'B');
  // 0x0C is light red on black, the warning's colour, although PrintAt asked for colour 7.
  EXPECT_EQ(f.Attribute(row + 1, 1), 0x0C);
}

TEST_F(TimeLimitTest, SkippingTheNextCheckSkipsExactlyOne) {
  f.door.caller.LogoffTime = 12 * 60 + 5;
  f.door.input.skip_next_time_check = true;
  ASSERT_TRUE(PrintAt(Clock(12, 0, 0), "x"));
  // The check clears the flag itself. The skipped 5-minute warning does not count as given, so it
  // still appears one second later.
  EXPECT_FALSE(f.door.input.skip_next_time_check);
  EXPECT_EQ(Count(f.TakeReceived(), "remaining"), 0);
  ASSERT_TRUE(PrintAt(Clock(12, 0, 1), "y"));
  EXPECT_EQ(Count(f.TakeReceived(), "You have 5 minutes remaining."), 1);
}

TEST_F(TimeLimitTest, WaitingInputWarnsAndLaterEchoStaysLightRed) {
  f.door.caller.LogoffTime = 12 * 60 + 6;
  DoorEvents events(f);
  // The reply must be registered before InputLine, which returns only once the line is entered.
  // The key arrives after the warning, so its echo shows 0x0C instead of the requested colour 14.
  events.WhenCallerSees("You have 5 minutes remaining.", [&] { f.caller.Send("k\r"); });
  terminal::InputLine(f.door, "", 0, 0, 14);
  EXPECT_EQ(f.door.input.InputText, "k");
  const std::string seen = f.TakeReceived();
  EXPECT_NE(seen.find("You have 5 minutes remaining.\x07\r\nk\r\n"), std::string::npos);
  const int row = RowWith("You have 5 minutes remaining.");
  ASSERT_GT(row, 0);
  EXPECT_EQ(f.Row(row + 1)[0], 'k');
  EXPECT_EQ(f.Attribute(row + 1, 1), 0x0C);
}

TEST_F(TimeLimitTest, TimeRunningOutWhileWaitingEndsTheDoor) {
  f.door.caller.LogoffTime = 12 * 60 + 1;
  EXPECT_THROW(terminal::InputLine(f.door, "", 0, 0, 14), platform::ProgramEnd);
  // No key is sent and the test never sets the clock, so waiting itself must advance it; the door
  // has to end within the first second of 12:01.
  EXPECT_GE(f.pc.clock.Now(), Clock(12, 1, 0));
  EXPECT_LT(f.pc.clock.Now(), Clock(12, 1, 1));
  const std::string seen = f.TakeReceived();
  EXPECT_EQ(Count(seen, "You have 1 minute remaining."), 1);
  EXPECT_EQ(Count(seen, "Sorry, but your time is up!"), 1);
}

// A log-off minute that went by while nothing checked (the sysop in DOS) must not read as a
// log-off time almost a day away.
TEST_F(TimeLimitTest, LogoffMinutePassedUnseenIsTimeUp) {
  f.door.caller.LogoffTime = 600;
  f.pc.clock.Set(Clock(9, 58, 0));
  // This reading is what makes the next one 0: on a new door, 10:05 would wrap to 600 - 605 + 1440
  // = 1435.
  EXPECT_EQ(ComputeMinutesLeft(f.door), 2);
  f.pc.clock.Set(Clock(10, 5, 0));
  EXPECT_EQ(ComputeMinutesLeft(f.door), 0);
  // A further reading must stay at 0 and not fall back to the wrapped value.
  f.pc.clock.Set(Clock(10, 6, 0));
  EXPECT_EQ(ComputeMinutesLeft(f.door), 0);
  EXPECT_FALSE(PrintAt(Clock(10, 6, 10), "x"));
  EXPECT_EQ(Count(f.TakeReceived(), "Sorry, but your time is up!"), 1);
}

struct ReadingCase {
  const char* name;
  MachineTime later;
  float minutes_left;
};
using electa::testing::PrintTo;  // a case prints as its name

// Joins the TimeLimitTest fixture with a parameter; TestWithParam would bring in a second
// ::testing::Test base.
class SecondReading : public TimeLimitTest, public ::testing::WithParamInterface<ReadingCase> {};

// After a first reading at 9:58 with 2 minutes left to a log-off at 10:00.
TEST_P(SecondReading, TellsAPassedLogoffFromAClockPutBack) {
  f.door.caller.LogoffTime = 600;
  f.pc.clock.Set(Clock(9, 58, 0));
  ASSERT_EQ(ComputeMinutesLeft(f.door), 2);
  f.pc.clock.Set(GetParam().later);
  EXPECT_EQ(ComputeMinutesLeft(f.door), GetParam().minutes_left);
}

// The fourth Clock argument is the day. At 9:50 the next day the subtraction alone gives 10, but
// the log-off has passed since the first reading, so 0 is expected. A clock put back to 9:00 has
// passed nothing, so 600 - 540 = 60 stands.
INSTANTIATE_TEST_SUITE_P(Readings, SecondReading,
                         ::testing::Values(ReadingCase{"SameMinute", Clock(9, 58, 40), 2},
                                           ReadingCase{"LogoffMinute", Clock(10, 0, 0), 0},
                                           ReadingCase{"PassedUnseen", Clock(10, 5, 0), 0},
                                           ReadingCase{"NearlyADayLater", Clock(9, 50, 0, 21), 0},
                                           // The end of summer time: the clock goes back an hour.
                                           ReadingCase{"ClockPutBack", Clock(9, 0, 0), 60}),
                         electa::testing::CaseName{});

TEST_F(TimeLimitTest, MidnightAndChatCreditAreNotMistakenForAPassedLogoff) {
  f.door.caller.LogoffTime = 30;
  f.pc.clock.Set(Clock(23, 59, 0));
  EXPECT_EQ(ComputeMinutesLeft(f.door), 31);
  // Two minutes pass over midnight: 30 - 1439 + 1440 = 31 becomes 30 - 1 = 29.
  f.pc.clock.Set(Clock(0, 1, 0, 21));
  EXPECT_EQ(ComputeMinutesLeft(f.door), 29);
  // A chat of ten minutes gives them back.
  terminal::CreditChatTime(f.door, 23 * 3600 + 51 * 60);  // started at 23:51:00
  // From 23:51 to 0:01 is ten minutes across midnight, so 30 becomes 40 and the minutes left rise
  // from 29 to 39.
  EXPECT_EQ(f.door.caller.LogoffTime, 40);
  EXPECT_EQ(ComputeMinutesLeft(f.door), 39);
}

}  // namespace
}  // namespace electa::testing
