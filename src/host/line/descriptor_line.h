// A stream on host descriptors: standard input and output, a descriptor the board passed, or
// a socket the host opened itself (which it then owns, and closes so that the caller gets
// every byte sent before it). The bytes move through an FdLine, with its batching,
// backpressure and carrier.
#pragma once

#include <csignal>
#include <memory>

#include "host/line/fd_line.h"
#include "host/line/stream_line.h"

namespace electa::host {

class DescriptorLine : public StreamLine {
 public:
  enum class Ownership { kBorrowed, kOwned };

  DescriptorLine(int read_fd, int write_fd, Ownership ownership,
                 const volatile sig_atomic_t* hangup);
  ~DescriptorLine() override;
  DescriptorLine(const DescriptorLine&) = delete;
  DescriptorLine& operator=(const DescriptorLine&) = delete;

  bool TakeByte(uint8_t& byte) override { return line_->TakeByte(byte); }
  bool PutByte(uint8_t byte) override { return line_->PutByte(byte); }
  platform::ModemInputs Inputs() override { return line_->Inputs(); }
  void Flush() override { line_->Flush(); }
  void FlushOutput() override { line_->FlushOutput(); }

  bool ReadyForPc() override { return line_->ReadyForPc(); }
  void AddPollFds(std::vector<pollfd>& fds) override { line_->AddPollFds(fds); }
  void PollResult(std::span<const pollfd> fds) override { line_->PollResult(fds); }
  int64_t MaxSleepMicros() override { return line_->MaxSleepMicros(); }

  void Drain(int timeout_ms) override { line_->Drain(timeout_ms); }

 private:
  std::unique_ptr<FdLine> line_;
  Ownership ownership_;
};

}  // namespace electa::host
