/*
 * Bytes from the descriptor pass through one KeyDecoder, and finished keys are taken from it. Two
 * paths feed it: TakeKey looks at intervals, while a caller's own poll() goes through AddPollFds
 * and PollResult. Both share the timestamps and closed_, and both end an unfinished sequence that
 * has waited too long.
 */
#include "host/console/tty_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "host/host_clock.h"

namespace electa::host {

std::span<const uint8_t> ReadKeyBytes(int fd, std::span<uint8_t> buffer, bool& ended) {
  ssize_t n;
  do {
    n = read(fd, buffer.data(), buffer.size());
  } while (n < 0 && errno == EINTR);
  if (n > 0) return buffer.first(size_t(n));
  if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) ended = true;
  return {};
}

bool TtyKeys::TakeKey(platform::PcKey& key) {
  if (!decoder_.has_keys()) {
    const int64_t now = HostClock::MonotonicMicros();
    if (now - last_read_ >= kReadIntervalMicros) {
      last_read_ = now;
      ReadAvailable();
    }
    // A read that is due comes first, so a rest already waiting can complete the sequence.
    if (decoder_.holding() && now - held_since_ >= kSequenceWaitMicros) decoder_.Timeout();
  }
  if (!decoder_.Take(key)) return false;
  taken_since_wait_ = true;
  return true;
}

void TtyKeys::ReadAvailable() {
  if (closed_) return;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return;
  // POLLIN is tested before hang-up, so bytes still buffered are not lost.
  if (p.revents & POLLIN) {
    ReadNow();
  } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    closed_ = true;
  }
}

void TtyKeys::ReadNow() {
  // The descriptor stays blocking (it shares its open file with the terminal's output, which
  // curses writes), so it is read only when poll() said there is something.
  uint8_t buffer[256];
  const std::span<const uint8_t> bytes = ReadKeyBytes(fd_, buffer, closed_);
  const bool was_holding = decoder_.holding();
  for (const uint8_t b : bytes)
    decoder_.Feed(b);
  // Set only when holding begins: further bytes of a held sequence do not extend its wait.
  if (decoder_.holding() && !was_holding) held_since_ = HostClock::MonotonicMicros();
}

bool TtyKeys::Ended() {
  ReadAvailable();
  return AtEnd();
}

bool TtyKeys::ReadyForPc() {
  const bool ready = decoder_.has_keys() && taken_since_wait_;
  taken_since_wait_ = false;
  return ready;
}

void TtyKeys::AddPollFds(std::vector<pollfd>& fds) {
  if (!closed_) fds.push_back({fd_, POLLIN, 0});
}

void TtyKeys::PollResult(std::span<const pollfd> fds) {
  for (const pollfd& p : fds) {
    if (p.revents & POLLIN) {
      ReadNow();
      last_read_ = HostClock::MonotonicMicros();
    } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      closed_ = true;
    }
  }
  if (decoder_.holding() && HostClock::MonotonicMicros() - held_since_ >= kSequenceWaitMicros) {
    decoder_.Timeout();
  }
}

int64_t TtyKeys::MaxSleepMicros() {
  if (!decoder_.holding()) return -1;
  // Held since 100'000 and now 112'000 leaves 18'000; a passed deadline gives 0, since -1 means
  // nothing is held.
  const int64_t left = held_since_ + kSequenceWaitMicros - HostClock::MonotonicMicros();
  return left > 0 ? left : 0;
}

void TtyKeys::Reset() {
  decoder_ = KeyDecoder();
}

}  // namespace electa::host
