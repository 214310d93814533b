#include "host/line/fd_line.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/host_clock.h"

namespace electa::host {

FdLine::FdLine(int read_fd, int write_fd, const volatile sig_atomic_t* hangup)
    : read_fd_(read_fd), write_fd_(write_fd), hangup_(hangup) {
  // Both states are saved before either changes: the two may share one open file, whose
  // flags then look changed through the other.
  saved_.push_back(std::make_unique<SavedFdState>(read_fd));
  if (write_fd != read_fd) saved_.push_back(std::make_unique<SavedFdState>(write_fd));
  for (auto& s : saved_)
    s->SetNonBlocking();
  // A terminal as the caller's line passes every byte untouched, both ways.
  if (saved_[0]->is_terminal()) {
    saved_[0]->SetRaw();
  } else if (saved_.size() > 1 && saved_[1]->is_terminal()) {
    saved_[1]->SetRaw();
  }
  struct stat st {};
  is_socket_ = fstat(write_fd, &st) == 0 && S_ISSOCK(st.st_mode);
  out_.reserve(kOutputCapacity);
  changes_.Watch(hangup_);
  set_changes(&changes_);
}

FdLine::~FdLine() {
  // Restored in reverse order of saving, so a shared open file ends as it was found.
  while (!saved_.empty())
    saved_.pop_back();
}

bool FdLine::carrier() const {
  if (hangup_ && *hangup_) return false;
  return !(Ended() && dropped_);
}

bool FdLine::CheckEnd() {
  if (dropped_) return false;
  // Takes are stamped here (at every flush and wait) rather than at each byte: a little
  // late, which only lengthens the grace.
  const bool taken = taken_ != taken_seen_;
  if (!taken && !Ended()) return false;
  const int64_t now = HostClock::MonotonicMicros();
  if (taken) {
    taken_seen_ = taken_;
    last_taken_at_ = now;
  }
  if (!Ended()) return false;
  if (ended_at_ < 0) ended_at_ = now;
  const bool all_read = in_.empty() && now - last_taken_at_ >= kReadGraceMicros;
  if (!all_read && now - ended_at_ < kEndBoundMicros) return false;
  dropped_ = true;
  in_.clear();
  NoteChange();
  return true;
}

int64_t FdLine::MaxSleepMicros() {
  if (dropped_ || !Ended()) return -1;
  const int64_t now = HostClock::MonotonicMicros();
  const int64_t bound = ended_at_ < 0 ? 0 : ended_at_ + kEndBoundMicros - now;
  const int64_t grace = in_.empty() ? last_taken_at_ + kReadGraceMicros - now : bound;
  return std::max<int64_t>(0, std::min(bound, grace));
}

bool FdLine::TakeByte(uint8_t& byte) {
  if (in_.empty() || dropped_) return false;
  byte = in_.front();
  in_.pop_front();
  taken_since_wait_ = true;
  ++taken_;
  // The last byte before the end of the input starts the carrier's last moments.
  if (in_.empty() && Ended()) NoteChange();
  return true;
}

bool FdLine::PutByte(uint8_t byte) {
  // With nobody there the bytes go nowhere, as into a modem without carrier.
  if (!carrier()) return true;
  if (pending_output() >= kOutputCapacity) {
    if (may_write_) WriteSome();
    if (pending_output() >= kOutputCapacity) return false;
  }
  out_.push_back(byte);
  return true;
}

platform::ModemInputs FdLine::Inputs() {
  CheckEnd();
  const bool on = carrier();
  return {on, on, on, false};
}

void FdLine::FlushOutput() {
  may_write_ = true;
  if (pending_output() > 0) WriteSome();
  CheckEnd();
}

void FdLine::Flush() {
  FlushOutput();
  // The machine flushes just before it waits: what this read takes from the descriptor is
  // no longer there for the wait's poll() to see, so the wait must hear of it otherwise.
  // (A wake-up's reads are changed of the wake-up itself, in PollResult().)
  if (ReadSome()) {
    changed_at_flush_ = true;
    NoteChange();
  }
}

bool FdLine::ReadSome() {
  if (end_of_input_ || broken_) return false;
  uint8_t chunk[kInputCapacity];
  bool changed = false;
  while (in_.size() < kInputCapacity) {
    const size_t room = kInputCapacity - in_.size();
    const ssize_t n = read(read_fd_, chunk, room);
    if (n > 0) {
      in_.insert(in_.end(), chunk, chunk + n);
      changed = true;
      // Less than there was room for is all there is for now: asking again would only
      // hear so, one system call later, between a caller's key and its echo.
      if (size_t(n) < room) return changed;
      continue;
    }
    if (n == 0) {
      end_of_input_ = true;
      changed = true;
    } else if (errno == EINTR) {
      continue;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      // EIO from a pty whose other side closed, ECONNRESET from a socket.
      broken_ = true;
      changed = true;
    }
    return changed;
  }
  return changed;
}

void FdLine::WriteSome() {
  while (pending_output() > 0 && !broken_) {
    const uint8_t* data = out_.data() + out_sent_;
    const size_t count = pending_output();
    // On a socket a broken connection is reported as EPIPE without a signal.
    const ssize_t n =
        is_socket_ ? send(write_fd_, data, count, MSG_NOSIGNAL) : write(write_fd_, data, count);
    if (n > 0) {
      out_sent_ += size_t(n);
      last_write_ = HostClock::MonotonicMicros();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      broken_ = true;
      NoteChange();
    }
    may_write_ = false;
    break;
  }
  if (out_sent_ == out_.size() || broken_) {
    out_.clear();
    out_sent_ = 0;
  } else if (out_sent_ > 0) {
    out_.erase(out_.begin(), out_.begin() + ptrdiff_t(out_sent_));
    out_sent_ = 0;
  }
}

bool FdLine::ReadyForPc() {
  const bool dropped = CheckEnd();
  const bool ready = (!in_.empty() && taken_since_wait_) || changed_at_flush_ || dropped;
  taken_since_wait_ = false;
  changed_at_flush_ = false;
  return ready;
}

void FdLine::AddPollFds(std::vector<pollfd>& fds) {
  if (broken_) return;
  // Input is watched only while there is room for it: a hang-up that cannot be read up to
  // its end of file yet would otherwise wake the waiter again and again.
  const short in_events = !end_of_input_ && in_.size() < kInputCapacity ? POLLIN : 0;
  const short out_events = pending_output() > 0 ? POLLOUT : 0;
  if (read_fd_ == write_fd_) {
    if (in_events | out_events) fds.push_back({read_fd_, short(in_events | out_events), 0});
    return;
  }
  if (in_events) fds.push_back({read_fd_, in_events, 0});
  // Watched even with nothing to send: a pipe whose reader left reports an error.
  fds.push_back({write_fd_, out_events, 0});
}

void FdLine::PollResult(std::span<const pollfd> fds) {
  // A wake-up may have brought anything: the UART looks again.
  NoteChange();
  for (const pollfd& p : fds) {
    if (p.revents == 0) continue;
    if (p.fd == read_fd_ && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
      // A hang-up may come with data still to read; the end of file shows when it is read.
      ReadSome();
      if ((p.revents & (POLLHUP | POLLERR)) && in_.size() < kInputCapacity) end_of_input_ = true;
    }
    if (p.fd == write_fd_) {
      if (p.revents & POLLOUT) {
        may_write_ = true;
        WriteSome();
      }
      if (p.revents & (POLLERR | (p.fd != read_fd_ ? POLLHUP : 0))) broken_ = true;
      if (p.revents & POLLNVAL) broken_ = true;
    }
  }
  CheckEnd();
}

void FdLine::Drain(int timeout_ms) {
  const int64_t give_up = HostClock::MonotonicMicros() + int64_t(timeout_ms) * 1000;
  while (pending_output() > 0 && !broken_) {
    WriteSome();
    if (pending_output() == 0 || broken_) break;
    const int64_t left = give_up - HostClock::MonotonicMicros();
    if (left <= 0) break;
    pollfd p{write_fd_, POLLOUT, 0};
    poll(&p, 1, int(left / 1000) + 1);
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) broken_ = true;
  }
  if (pending_output() == 0) AwaitOutputLeft(give_up);
}

int FdLine::QueuedInSystem() const {
  // A socket's queue holds what the far end has not taken (a TCP peer: not acknowledged);
  // a serial device's, what its UART has not sent. A pty shows none from this side.
  int queued = 0;
  if (ioctl(write_fd_, is_socket_ ? SIOCOUTQ : TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

void FdLine::AwaitOutputLeft(int64_t give_up) {
  // A board that stops copying the moment the door's process ends (WWIV's STDIO mode) would
  // lose what is still on its way: the goodbye's last lines. Nobody is waited for once the
  // carrier is gone, and never past `give_up`.
  constexpr int kLookAgainMs = 10;
  const bool terminal = isatty(write_fd_) != 0;
  if (!is_socket_ && !terminal) return;
  const auto carrier_went = [this] {
    pollfd p{read_fd_, POLLRDHUP, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
      broken_ = true;
    return !carrier();
  };
  for (;;) {
    if (carrier_went()) return;
    const int64_t now = HostClock::MonotonicMicros();
    if (now >= give_up) return;
    // A pty's far end reads from a queue of its own, which this side cannot see: its reader
    // is given a moment after the last byte, the time a board's copying loop takes.
    const bool settled =
        QueuedInSystem() == 0 && (!terminal || !IsPty() || now - last_write_ >= kPtySettleMicros);
    if (settled) return;
    const int64_t left_ms = (give_up - now) / 1000 + 1;
    poll(nullptr, 0, int(std::min<int64_t>(kLookAgainMs, left_ms)));
  }
}

bool FdLine::IsPty() const {
  // Unix 98 pty slaves: character devices of majors 136 to 143.
  struct stat st {};
  if (fstat(write_fd_, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  return major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

}  // namespace electa::host
