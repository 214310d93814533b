#include "host/console/stdin_keys.h"

#include <poll.h>

#include "host/console/pc_keys.h"
#include "host/console/tty_keys.h"
#include "host/cp437.h"
#include "host/host_clock.h"

namespace electa::host {

bool StdinKeys::TakeKey(platform::PcKey& key) {
  if (keys_.empty()) {
    const int64_t now = HostClock::MonotonicMicros();
    if (now - last_read_ < kReadIntervalMicros) return false;
    last_read_ = now;
    ReadAvailable();
    if (keys_.empty()) return false;
  }
  key = keys_.front();
  keys_.pop_front();
  taken_since_wait_ = true;
  return true;
}

void StdinKeys::Feed(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    const bool lf_after_cr = after_cr_ && b == '\n';
    after_cr_ = b == '\r';
    if (lf_after_cr) continue;
    using Step = base::Utf8Decoder::Step;
    bool in_sequence = utf8_.holding();
    Step step = utf8_.Feed(b);
    if (step == Step::kBrokenOff) {
      // Not UTF-8 after all: the held byte was a code page 437 character itself.
      keys_.push_back({utf8_lead_, 0});
      in_sequence = false;
      step = utf8_.Feed(b);
    }
    if (step == Step::kMore) {
      if (!in_sequence) utf8_lead_ = b;
    } else if (in_sequence) {
      uint8_t cp437 = 0;
      if (step == Step::kCharacter && Cp437FromUnicode(utf8_.code(), cp437) && cp437 != 0)
        keys_.push_back({cp437, 0});
    } else if (b >= 0x80) {
      keys_.push_back({b, 0});
    } else if (b != 0) {
      keys_.push_back(scan::KeyForAscii(b));
    }
  }
}

void StdinKeys::ReadAvailable() {
  if (closed_) return;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return;
  if (p.revents & (POLLIN | POLLHUP)) {
    ReadNow();
  } else {
    closed_ = true;
  }
}

void StdinKeys::ReadNow() {
  // Left blocking: standard input may share its open file with the output. It is read only
  // when poll() said there is something. At the end of the input there are no more keys;
  // the program goes on.
  uint8_t buffer[256];
  const std::span<const uint8_t> bytes = ReadKeyBytes(fd_, buffer, closed_);
  Feed(bytes.data(), bytes.size());
}

bool StdinKeys::Ended() {
  ReadAvailable();
  return AtEnd();
}

bool StdinKeys::ReadyForPc() {
  const bool ready = !keys_.empty() && taken_since_wait_;
  taken_since_wait_ = false;
  return ready;
}

void StdinKeys::AddPollFds(std::vector<pollfd>& fds) {
  // Read only while the PC has taken what came before, so a script does not flood it.
  if (!closed_ && keys_.size() < 64) fds.push_back({fd_, POLLIN, 0});
}

void StdinKeys::PollResult(std::span<const pollfd> fds) {
  for (const pollfd& p : fds) {
    if (p.revents & (POLLIN | POLLHUP)) {
      ReadNow();
    } else if (p.revents & (POLLERR | POLLNVAL)) {
      closed_ = true;
    }
  }
}

}  // namespace electa::host
