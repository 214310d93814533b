/*
 * Compares HostClock's readings with a given start and with the PC's local time, and checks its
 * rate by mapping two times through MonotonicAt and taking the difference.
 */
#include "host/host_clock.h"

#include <gtest/gtest.h>

namespace electa::host {
namespace {

TEST(HostClock, StartsWhereToldAndMapsPcTimeToHostTimeAtItsRate) {
  const platform::MachineTime start = platform::FromCivil(1999, 12, 31, 23, 59, 0);
  HostClock fast(start, 60.0);
  const platform::MachineTime now = fast.Now();
  EXPECT_GE(now, start);
  EXPECT_LT(now, start + 60 * platform::kMicrosPerSecond) << "a second of host time went by";
  // A PC minute is a host second at 60 times the speed.
  EXPECT_EQ(fast.MonotonicAt(start + 60 * platform::kMicrosPerSecond) - fast.MonotonicAt(start),
            platform::kMicrosPerSecond);

  // Built without arguments, the clock follows local time; the slack covers the two readings being
  // taken at different moments.
  HostClock local;
  const platform::MachineTime host_now = HostClock::LocalNow();
  EXPECT_LT(std::abs(local.Now() - host_now), 5 * platform::kMicrosPerSecond);
  EXPECT_EQ(local.MonotonicAt(host_now + 1000) - local.MonotonicAt(host_now), 1000);
}

}  // namespace
}  // namespace electa::host
