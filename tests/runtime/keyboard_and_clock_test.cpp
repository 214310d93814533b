// The polled keyboard and the clock as the program reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "harness/case_name.h"
#include "harness/fakes.h"
#include "runtime/clock.h"
#include "runtime/in_key.h"

namespace electa::runtime {
namespace {

using platform::FromCivil;

// Runs the polled keyboard and the clock readings on a machine built from fakes, so the test
// decides which keys arrive and what time it is. InKey hands over one waiting key per call, or an
// empty text when none waits; Timer, TimeText, DateText and MinuteOfDay are different views of one
// fake clock. Two tests poll in loops with empty bodies, so they end only if polling itself moves
// the fake time on.
TEST(InKeyTest, GivesNothingACharacterOrCodeZeroAndTheScanCode) {
  testing::TestPc pc;
  platform::Machine& machine = pc.Build();
  EXPECT_EQ(InKey(machine), "");
  pc.keys.Type("a\r");
  pc.keys.Press(0, 68);    // F10
  pc.keys.Press(0, 45);    // Alt-X
  pc.keys.Press(0xE1, 0);  // a code page 437 character typed by its code
  EXPECT_EQ(InKey(machine), "a");
  EXPECT_EQ(InKey(machine), "\r");
  // The length 2 must be given: a string built from the bare literal would end at its leading zero
  // byte. 0x44 is the 68 pressed above.
  EXPECT_EQ(InKey(machine), std::string("\0\x44", 2));
  EXPECT_EQ(InKey(machine), std::string("\0\x2D", 2));
  EXPECT_EQ(InKey(machine), "\xE1");
  EXPECT_EQ(InKey(machine), "");
}

TEST(InKeyTest, APollingLoopIdlesTheMachineInsteadOfSpinning) {
  testing::TestPc pc;
  platform::Machine& machine = pc.Build();
  const auto start = pc.clock.Now();
  // A key arrives three seconds on; the loop must let the (fake) time pass to see it.
  pc.waiter.on_wait = [&] {
    // The empty check keeps later waits from queuing a second "k" while the first is unread.
    if (pc.clock.Now() - start >= 3 * platform::kMicrosPerSecond && pc.keys.keys.empty())
      pc.keys.Type("k");
  };
  pc.waiter.give_up_at = start + 60 * platform::kMicrosPerSecond;
  std::string key;
  while ((key = InKey(machine)).empty()) {
  }
  EXPECT_EQ(key, "k");
  EXPECT_GE(pc.waiter.waits, 3);
}

struct ClockCase {
  platform::MachineTime now;
  // Seconds since midnight: 09:05:07.25 is 9*3600 + 5*60 + 7.25 = 32707.25.
  float timer;
  std::string time, date;
  int minute;
};
void PrintTo(const ClockCase& c, std::ostream* os) {
  *os << c.date << " " << c.time;
}

class ClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockTest, ReadsTheMachineClock) {
  const ClockCase& c = GetParam();
  testing::TestPc pc;
  pc.clock.Set(c.now);
  platform::Machine& machine = pc.Build();
  EXPECT_EQ(Timer(machine), c.timer);
  // Floats near 86400 lie 1/128 apart, so 86399.999999 rounded to the nearest would become 86400
  // and its floor would belong to the next day.
  EXPECT_EQ(std::floor(Timer(machine)), std::floor(c.timer));
  EXPECT_EQ(TimeText(machine), c.time);
  EXPECT_EQ(DateText(machine), c.date);
  EXPECT_EQ(MinuteOfDay(machine), c.minute);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockTest,
    ::testing::Values(
        ClockCase{FromCivil(2026, 12, 20, 0, 0, 0), 0.0f, "00:00:00", "12-20-2026", 0},
        ClockCase{FromCivil(2026, 12, 20, 23, 0, 0), 82800.0f, "23:00:00", "12-20-2026", 1380},
        ClockCase{FromCivil(1999, 1, 2, 9, 5, 7, 250000), 32707.25f, "09:05:07", "01-02-1999", 545},
        // Just before midnight the whole second is still the day's last.
        ClockCase{FromCivil(2026, 2, 28, 23, 59, 59, 999999), 86399.99f, "23:59:59", "02-28-2026",
                  1439}),
    testing::CaseName{});

TEST(ClockTest, WaitingOnTheTimerLetsTimePass) {
  testing::TestPc pc;
  platform::Machine& machine = pc.Build();
  pc.waiter.give_up_at = pc.clock.Now() + 60 * platform::kMicrosPerSecond;
  // Whole seconds are compared, so a start at 10.9 ends the loop at 12, after 1.1 seconds.
  const float start = std::floor(Timer(machine));
  while (std::floor(Timer(machine)) < start + 2) {
  }
  EXPECT_GT(pc.waiter.waits, 0);
}

}  // namespace
}  // namespace electa::runtime
