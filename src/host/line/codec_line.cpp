/*
 * Runs bytes between door and caller through a stack of codecs, with index 0 nearest the
 * connection. Caller bytes climb from layer 0 into in_, where the door reads them; door bytes and
 * the layers' own answers descend into held_, which is pushed on as far as the connection accepts.
 * New output is appended behind whatever was refused, so the order holds.
 */
#include "host/line/codec_line.h"

#include <algorithm>

#include "host/host_clock.h"

namespace electa::host {
namespace {

// Bytes taken from the connection at a time.
constexpr size_t kChunk = 512;

}  // namespace

CodecLine::CodecLine(std::unique_ptr<StreamLine> connection,
                     std::vector<std::unique_ptr<LineCodec>> codecs,
                     const volatile sig_atomic_t* hangup)
    : connection_(std::move(connection)), codecs_(std::move(codecs)), hangup_(hangup) {
  set_changes(connection_->changes());
  // Layers start from the connection outward, so a later layer's opening passes only through
  // layers already started.
  for (size_t i = 0; i < codecs_.size(); ++i) {
    std::string opening;
    codecs_[i]->Start(opening);
    ToConnection(i, opening);
  }
  if (!held_.empty()) {
    PushHeld();
    connection_->Flush();
  }
}

void CodecLine::AddLayer(std::unique_ptr<LineCodec> codec) {
  codecs_.push_back(std::move(codec));
  const size_t layer = codecs_.size() - 1;
  std::string opening;
  codecs_[layer]->Start(opening);
  ToConnection(layer, opening);
  // The older layers have already handled these bytes, so only the new one sees them, and its
  // output replaces them.
  const std::string unread(in_.begin(), in_.end());
  std::string to_door, answer;
  codecs_[layer]->FromCaller(unread, to_door, answer);
  ToConnection(layer, answer);
  in_.assign(to_door.begin(), to_door.end());
  if (!held_.empty()) {
    PushHeld();
    connection_->Flush();
  }
}

void CodecLine::ToConnection(size_t layer, std::string& bytes) {
  // Starts below the layer that made the bytes: with two codecs, an answer from layer 1 passes
  // layer 0 only, one from layer 0 goes straight to held_, and PutByte() passes 2 to cross both.
  for (size_t k = layer; k-- > 0 && !bytes.empty();) {
    std::string next;
    for (char c : bytes)
      codecs_[k]->FromDoor(uint8_t(c), next);
    bytes.swap(next);
  }
  held_ += bytes;
}

void CodecLine::PushHeld() {
  const bool was_full = held_.size() >= kHeldAnswerLimit;
  size_t sent = 0;
  while (sent < held_.size() && connection_->PutByte(uint8_t(held_[sent])))
    ++sent;
  held_.erase(0, sent);
  // What the caller sent while answers piled up waits in the connection: it may be taken now.
  if (was_full && held_.size() < kHeldAnswerLimit) NoteChange();
}

bool CodecLine::TakeFromConnection() {
  bool answered = false;
  std::string& bytes = scratch_[0];
  std::string& next = scratch_[1];
  // Limits are checked between chunks: with 4000 bytes in in_ at most 96 more are read, but one
  // chunk's answers may carry held_ past its limit.
  while (in_.size() < kInputCapacity && held_.size() < kHeldAnswerLimit) {
    const size_t room = std::min(kChunk, kInputCapacity - in_.size());
    bytes.clear();
    for (uint8_t b; bytes.size() < room && connection_->TakeByte(b);)
      bytes.push_back(char(b));
    if (bytes.empty()) break;
    for (size_t i = 0; i < codecs_.size() && !bytes.empty(); ++i) {
      next.clear();
      std::string answer;
      codecs_[i]->FromCaller(bytes, next, answer);
      if (!answer.empty()) {
        ToConnection(i, answer);
        answered = true;
      }
      bytes.swap(next);
    }
    if (!bytes.empty()) NoteChange();
    in_.insert(in_.end(), bytes.begin(), bytes.end());
  }
  return answered;
}

// Answers leave at once rather than at the next flush: a client may wait for them.
void CodecLine::TakeAndAnswer() {
  // Pushing first may bring held_ below its limit; at or above it, TakeFromConnection() takes
  // nothing.
  PushHeld();
  if (TakeFromConnection()) {
    PushHeld();
    connection_->Flush();
  }
}

bool CodecLine::TakeByte(uint8_t& byte) {
  if (in_.empty()) {
    if (TakeFromConnection()) PushHeld();
    if (in_.empty()) return false;
  }
  byte = in_.front();
  in_.pop_front();
  taken_since_wait_ = true;
  // Bytes held back kept the carrier on; the last of them may take it.
  if (in_.empty()) NoteChange();
  return true;
}

// True means the byte is accepted, even if part of its translation stays in held_; the next byte
// is refused until that part has gone.
bool CodecLine::PutByte(uint8_t byte) {
  if (!held_.empty()) {
    PushHeld();
    if (!held_.empty()) return false;
  }
  std::string& bytes = scratch_[0];
  bytes.clear();
  bytes.push_back(char(byte));
  ToConnection(codecs_.size(), bytes);
  PushHeld();
  return true;
}

platform::ModemInputs CodecLine::Inputs() {
  platform::ModemInputs inputs = connection_->Inputs();
  // What arrived before the caller left is still read first, as from the connection itself;
  // a hang-up signal drops the carrier at once.
  if (!inputs.dcd && !in_.empty() && !(hangup_ && *hangup_)) inputs.dcd = true;
  return inputs;
}

void CodecLine::Flush() {
  const size_t held_for_door = in_.size();
  const bool carrier_before = connection_->Inputs().dcd;
  PushHeld();
  connection_->Flush();
  if (TakeFromConnection()) {
    PushHeld();
    connection_->Flush();
  }
  if (in_.size() > held_for_door || connection_->Inputs().dcd != carrier_before)
    changed_at_flush_ = true;
}

void CodecLine::FlushOutput() {
  PushHeld();
  connection_->FlushOutput();
}

bool CodecLine::ReadyForPc() {
  connection_->ReadyForPc();  // so it too counts afresh from this wait
  // Unread input counts only if the door took a byte since the last wait; otherwise a door that
  // ignores its input would never sleep.
  const bool ready = (!in_.empty() && taken_since_wait_) || changed_at_flush_;
  taken_since_wait_ = false;
  changed_at_flush_ = false;
  return ready;
}

void CodecLine::PollResult(std::span<const pollfd> fds) {
  connection_->PollResult(fds);
  TakeAndAnswer();
}

void CodecLine::Drain(int timeout_ms) {
  const int64_t give_up = HostClock::MonotonicMicros() + int64_t(timeout_ms) * 1000;
  auto left_ms = [give_up] {
    return int(std::max<int64_t>(0, (give_up - HostClock::MonotonicMicros()) / 1000));
  };
  PushHeld();
  // Each short slice lets the connection make room for more of held_, and all slices share one
  // deadline.
  while (!held_.empty() && left_ms() > 0) {
    connection_->Drain(std::min(left_ms(), 50));
    PushHeld();
  }
  connection_->Drain(left_ms());
}

}  // namespace electa::host
