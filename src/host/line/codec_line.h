// A stream with protocol layers (telnet, UTF-8) between the door and the caller's
// connection. The connection underneath keeps its batching, carrier and backpressure: what
// the layers make of a door byte goes into it as one piece, and while it refuses, PutByte()
// refuses too, holding at most that piece. What the caller sends is taken through the layers
// as soon as it arrives, so negotiations are answered even while the door reads nothing; it
// stops while the door's side is full or answers pile up unsent, which leaves the rest in
// the connection and holds back a caller who floods the line.
#pragma once

#include <csignal>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/line/line_codec.h"
#include "host/line/stream_line.h"

namespace electa::host {

class CodecLine : public StreamLine {
 public:
  static constexpr size_t kInputCapacity = 4 * 1024;
  static constexpr size_t kHeldAnswerLimit = 1024;

  // `codecs` are listed from the connection toward the door. What each layer says at the
  // start leaves at once. `hangup` is the process's hang-up flag, or null.
  CodecLine(std::unique_ptr<StreamLine> connection, std::vector<std::unique_ptr<LineCodec>> codecs,
            const volatile sig_atomic_t* hangup = nullptr);

  // Adds a layer nearest the door, before the door has sent anything: what the caller sent
  // so far and the door has not read goes through it too.
  void AddLayer(std::unique_ptr<LineCodec> codec);

  bool TakeByte(uint8_t& byte) override;
  bool PutByte(uint8_t byte) override;
  platform::ModemInputs Inputs() override;
  void SetOutputs(bool dtr, bool rts) override { connection_->SetOutputs(dtr, rts); }
  void SetLineSettings(const platform::LineSettings& settings) override {
    connection_->SetLineSettings(settings);
  }
  void Flush() override;
  void FlushOutput() override;

  bool ReadyForPc() override;
  void AddPollFds(std::vector<pollfd>& fds) override { connection_->AddPollFds(fds); }
  void PollResult(std::span<const pollfd> fds) override;
  int64_t MaxSleepMicros() override { return connection_->MaxSleepMicros(); }

  void Drain(int timeout_ms) override;

 private:
  // Passes `bytes`, made by layer `layer`, through the layers nearer the connection into
  // `held_`.
  void ToConnection(size_t layer, std::string& bytes);
  void PushHeld();
  // Takes what the connection received through the layers. True when a layer answered.
  bool TakeFromConnection();
  void TakeAndAnswer();

  std::unique_ptr<StreamLine> connection_;
  std::vector<std::unique_ptr<LineCodec>> codecs_;
  const volatile sig_atomic_t* hangup_;

  std::deque<uint8_t> in_;  // for the door
  bool taken_since_wait_ = false;
  // A Flush() brought the door bytes or the carrier changed under it: the next wait's
  // poll() can no longer see that, so it must hear of it otherwise.
  bool changed_at_flush_ = false;
  std::string held_;  // for the connection, refused by it so far
  std::string scratch_[2];
};

}  // namespace electa::host
