#include "host/console/terminal_bell.h"

#include <gtest/gtest.h>

#include "harness/fakes.h"

namespace electa::host {
namespace {

TEST(TerminalBell, RingsOncePerToneStartAndOnceForATwoToneBell) {
  testing::FakeClock clock;
  int rings = 0;
  TerminalBell bell(clock, [&] { ++rings; });

  // The door's bell: two tones a fraction of a second apart.
  bell.Tone(1000);
  clock.AdvanceSeconds(0.1);
  bell.Tone(0);
  bell.Tone(500);
  clock.AdvanceSeconds(0.1);
  bell.Tone(0);
  EXPECT_EQ(rings, 1);

  // A change of pitch while sounding is no new tone.
  clock.AdvanceSeconds(1);
  bell.Tone(800);
  bell.Tone(600);
  bell.Tone(0);
  EXPECT_EQ(rings, 2);

  // Silence is no tone; a tone a second later rings again.
  bell.Tone(0);
  clock.AdvanceSeconds(1);
  bell.Tone(440);
  EXPECT_EQ(rings, 3);
}

}  // namespace
}  // namespace electa::host
