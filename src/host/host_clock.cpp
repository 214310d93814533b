/*
 * Derives the PC's time from one starting moment plus the elapsed monotonic time, scaled by the
 * rate. Now() and MonotonicAt() are inverses around that same pair of starting values.
 */
#include "host/host_clock.h"

#include <time.h>

#include <cmath>

namespace electa::host {

HostClock::HostClock(platform::MachineTime start, double rate)
    : start_(start < 0 ? LocalNow() : start), start_monotonic_(MonotonicMicros()), rate_(rate) {}

platform::MachineTime HostClock::Now() {
  const int64_t elapsed = MonotonicMicros() - start_monotonic_;
  // At normal speed the sum stays in whole numbers, with no rounding through double.
  if (rate_ == 1.0) return start_ + elapsed;
  return start_ + platform::MachineTime(std::floor(double(elapsed) * rate_));
}

int64_t HostClock::MonotonicAt(platform::MachineTime t) const {
  const int64_t ahead = t - start_;
  if (rate_ == 1.0) return start_monotonic_ + ahead;
  // Rounded up so that the clock has reached `t` by then: at rate 2, 5 ahead gives 3, where Now()
  // shows 6; rounding down to 2 would show only 4.
  return start_monotonic_ + int64_t(std::ceil(double(ahead) / rate_));
}

platform::MachineTime HostClock::LocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return platform::FromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec, int(ts.tv_nsec / 1000));
}

int64_t HostClock::MonotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

}  // namespace electa::host
