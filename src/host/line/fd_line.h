// The line side of a UART on host descriptors: standard input and output (a board's stdio
// door), or one descriptor both ways (a socket or pty the board passes).
//
// Output is batched: bytes collect in a buffer that leaves at Flush() (when the program
// starts to wait and at every timer tick) or when it is full. When the buffer is full and
// the descriptor takes no more, PutByte() refuses, and the UART stays busy: nothing is lost
// and nothing grows without bound. Input is read when poll() says it is there and at
// Flush(), and served from a buffer without a system call per byte.
//
// Carrier (and CTS and DSR with it) is on while the other end is there: end of file, a hang-up,
// an error or a broken pipe drops it, as does a hang-up signal to the process (at once).
// Bytes that arrived before the end are still delivered first, as a modem hands over what it
// received before it reports the carrier lost: the carrier stays on until they are all taken
// and kReadGraceMicros have passed since the last was, so the program has read them from its
// own receive ring before it sees the carrier drop (a vote typed just before the caller hung
// up is counted); kEndBoundMicros after the end it drops whatever is left, so a flood cannot
// hold the call open.
#pragma once

#include <csignal>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "host/fd_state.h"
#include "host/waitable.h"
#include "platform/wiring.h"

namespace electa::host {

class FdLine : public platform::LineSide, public Waitable {
 public:
  static constexpr size_t kOutputCapacity = 16 * 1024;
  static constexpr size_t kInputCapacity = 4 * 1024;

  // The descriptors stay open (they belong to whoever passed them) but are made
  // non-blocking for the run; a terminal among them is put in raw mode. Both are put back
  // on destruction. `hangup` is the process's hang-up flag, or null.
  FdLine(int read_fd, int write_fd, const volatile sig_atomic_t* hangup = nullptr);
  ~FdLine() override;

  bool TakeByte(uint8_t& byte) override;
  bool PutByte(uint8_t byte) override;
  platform::ModemInputs Inputs() override;
  void Flush() override;
  void FlushOutput() override;

  bool ReadyForPc() override;
  void AddPollFds(std::vector<pollfd>& fds) override;
  void PollResult(std::span<const pollfd> fds) override;
  int64_t MaxSleepMicros() override;

  static constexpr int64_t kReadGraceMicros = 200'000;
  static constexpr int64_t kEndBoundMicros = 1'000'000;

  // At the end of the run: writes what is buffered, waiting up to `timeout_ms` for a far
  // end that reads slowly, and then, on a socket or a terminal, until the system's queue
  // has handed it on (but not once the carrier is gone).
  void Drain(int timeout_ms);
  // How long a pty's reader is given after the door's last byte: a board copies what it
  // reads at once, but may stop the moment the door's process ends.
  static constexpr int64_t kPtySettleMicros = 500'000;

  bool carrier() const;
  int read_fd() const { return read_fd_; }
  int write_fd() const { return write_fd_; }

 private:
  // True when the read brought bytes or found the end of the input.
  bool ReadSome();
  // The other end is gone (the end of the input, an error), whatever is still to be taken.
  bool Ended() const { return end_of_input_ || broken_; }
  // Drops the carrier once the end has come and its grace is over; true when it dropped now.
  bool CheckEnd();
  void WriteSome();
  size_t pending_output() const { return out_.size() - out_sent_; }
  // The bytes written that the system still holds for the far end.
  int QueuedInSystem() const;
  void AwaitOutputLeft(int64_t give_up);
  bool IsPty() const;

  int read_fd_, write_fd_;
  const volatile sig_atomic_t* hangup_;
  std::vector<std::unique_ptr<SavedFdState>> saved_;
  bool is_socket_ = false;

  std::deque<uint8_t> in_;
  bool end_of_input_ = false;
  bool taken_since_wait_ = false;
  // A Flush() read a change (bytes, the end) that the next wait's poll() can no longer see.
  bool changed_at_flush_ = false;

  std::vector<uint8_t> out_;
  size_t out_sent_ = 0;
  // After the descriptor refused more, it is tried again only once poll() or Flush() gives
  // reason to, not at every instruction boundary the UART offers its byte again.
  bool may_write_ = true;
  bool broken_ = false;     // an error or hang-up: the other end is gone
  int64_t last_write_ = 0;  // monotonic microseconds of the last write that took bytes
  // The carrier after the end: dropped once what came before it was read (CheckEnd()).
  bool dropped_ = false;
  int64_t ended_at_ = -1;  // when the end was first seen (monotonic microseconds)
  uint64_t taken_ = 0, taken_seen_ = 0;
  int64_t last_taken_at_ = 0;  // when a take was last seen (at a CheckEnd())
  // Moves with every read that brought something, every change of the carrier and the
  // hang-up flag, so the UART asks only then.
  platform::LineChanges changes_;
};

}  // namespace electa::host
