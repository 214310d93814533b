// The PC's clock on the host: local date and time with microseconds, shifted so the PC can
// start at a given moment and sped up by a rate.
//
// It runs on the host's monotonic clock from a local-time reading taken at the start, so the
// PC's time never jumps when the host's clock is set during a call, as a PC's tick count
// would not either.
#pragma once

#include <cstdint>

#include "platform/machine_time.h"
#include "platform/wiring.h"

namespace electa::host {

class HostClock : public platform::Clock {
 public:
  // Starts at `start` (host local time when negative) and runs `rate` times as fast.
  explicit HostClock(platform::MachineTime start = -1, double rate = 1.0);

  platform::MachineTime Now() override;
  // A boundary takes some tens of nanoseconds, a reading of the monotonic clock as long or
  // longer (its data is the kernel's, often out of the cache): a run of 64 boundaries is
  // late by a few microseconds at most on a timer tick that comes every 55 ms, and the
  // machine reads afresh after anything that may take the host longer (a service that may
  // reach the host, a flush that read the lines, a wait).
  int boundaries_per_reading() const override { return 64; }
  // The host's monotonic time, in microseconds, at which this clock shows `t`.
  int64_t MonotonicAt(platform::MachineTime t) const;

  // The host's local time now.
  static platform::MachineTime LocalNow();
  static int64_t MonotonicMicros();

 private:
  platform::MachineTime start_;
  int64_t start_monotonic_;
  double rate_;
};

}  // namespace electa::host
