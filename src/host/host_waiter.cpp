#include "host/host_waiter.h"

#include <poll.h>
#include <time.h>

#include "host/signals.h"

namespace electa::host {

void HostWaiter::Wait(platform::MachineTime until, int also) {
  // Every source is asked, so each one starts counting afresh from this wait.
  bool ready = false;
  for (Waitable* s : sources_)
    ready = s->ReadyForPc() || ready;
  if (ready) return;

  int64_t sleep_us = clock_.MonotonicAt(until) - HostClock::MonotonicMicros();
  for (Waitable* s : sources_) {
    const int64_t cap = s->MaxSleepMicros();
    if (cap >= 0 && cap < sleep_us) sleep_us = cap;
  }
  if (sleep_us < 0) sleep_us = 0;

  fds_.clear();
  counts_.clear();
  for (Waitable* s : sources_) {
    const size_t before = fds_.size();
    s->AddPollFds(fds_);
    counts_.push_back(fds_.size() - before);
  }
  const size_t wake_index = fds_.size();
  if (wake_fd_ >= 0) fds_.push_back({wake_fd_, POLLIN, 0});
  // Looked at by whoever asked for it, after the wait: nothing to read here.
  if (also >= 0) fds_.push_back({also, POLLIN, 0});

  const timespec timeout{time_t(sleep_us / 1'000'000), long(sleep_us % 1'000'000) * 1000};
  ++polls_;
  const int n = ppoll(fds_.data(), fds_.size(), &timeout, nullptr);
  if (n > 0) {
    size_t at = 0;
    for (size_t i = 0; i < sources_.size(); ++i) {
      const std::span<const pollfd> mine(fds_.data() + at, counts_[i]);
      at += counts_[i];
      bool any = false;
      for (const pollfd& p : mine)
        any = any || p.revents != 0;
      if (any) sources_[i]->PollResult(mine);
    }
  }
  // A signal shows in the wake-up descriptor, also when it interrupted poll() itself.
  if (wake_fd_ >= 0 && (n < 0 || (wake_index < fds_.size() && fds_[wake_index].revents))) {
    pollfd p{wake_fd_, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
      DrainSignalWake();
      if (on_signal) on_signal();
    }
  }
}

}  // namespace electa::host
