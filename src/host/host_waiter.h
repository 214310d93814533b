// The idle wait on the host: poll() on every line side's descriptors, the terminal and the
// signal wake-up, until something can move or the machine clock reaches the deadline. This
// is what makes a door that waits for a key cost almost no processor time.
#pragma once

#include <functional>
#include <vector>

#include "host/host_clock.h"
#include "host/waitable.h"
#include "platform/wiring.h"

namespace electa::host {

class HostWaiter : public platform::IdleWaiter {
 public:
  // `wake_fd` becomes readable when a signal arrives (-1: none).
  HostWaiter(HostClock& clock, int wake_fd) : clock_(clock), wake_fd_(wake_fd) {}

  void Add(Waitable* source) { sources_.push_back(source); }
  void WaitUntil(platform::MachineTime until) override { Wait(until, -1); }
  void WaitUntilReadable(platform::MachineTime until, int fd) override { Wait(until, fd); }
  // Every line of the machine is one of its sources (the session adds each stream it opens).
  bool watches_lines() const override { return true; }

  // Called after a signal woke the wait; may throw to end the run.
  std::function<void()> on_signal;

  uint64_t polls() const { return polls_; }

 private:
  // Until `until`, a source's event, a signal or `also` readable (-1: none).
  void Wait(platform::MachineTime until, int also);

  HostClock& clock_;
  int wake_fd_;
  std::vector<Waitable*> sources_;
  std::vector<pollfd> fds_;
  std::vector<size_t> counts_;
  uint64_t polls_ = 0;
};

}  // namespace electa::host
