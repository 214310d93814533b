// Something outside the PC that the idle waiter watches: a line side's descriptors or the
// terminal's keyboard.
#pragma once

#include <poll.h>

#include <span>
#include <vector>

namespace electa::host {

class Waitable {
 public:
  virtual ~Waitable() = default;
  // Holds input that the PC can take now, so there is no reason to sleep. Input that the PC
  // has left untouched since the last wait does not count, or a program that ignores a line
  // would keep the host from ever sleeping; but input read outside a wait since the last one
  // (at the flush just before it) does, since poll() can no longer see it.
  virtual bool ReadyForPc() = 0;
  // Appends the descriptors to watch, with the events of interest.
  virtual void AddPollFds(std::vector<pollfd>& fds) = 0;
  // After poll(): the entries this source added, with what happened on them.
  virtual void PollResult(std::span<const pollfd> fds) = 0;
  // The longest the waiter may sleep for this source's sake, in microseconds, or -1 for no
  // limit (a key sequence half received waits only briefly for its end).
  virtual int64_t MaxSleepMicros() { return -1; }
};

}  // namespace electa::host
