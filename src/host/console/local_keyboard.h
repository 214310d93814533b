// The keyboard of the door's own machine: the sysop's terminal, or standard input when there
// is no local screen. A board hands a door standard input that is not always the sysop's (the
// board daemon's own console, or a pty that carries the caller), so its keys reach the door
// only through a KeyGate that the call's settling opens.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/waitable.h"
#include "platform/wiring.h"

namespace electa::host {

class LocalKeyboard : public platform::KeySource, public Waitable {
 public:
  // True when no key can come any more: the input is at its end and every key is taken.
  // Ended() reads what is waiting first; AtEnd() answers from what was read so far.
  virtual bool Ended() = 0;
  virtual bool AtEnd() const = 0;
};

// Passes a keyboard's keys on once it is open; until then (and for good once shut) the
// keyboard is not even read, so what waits there stays for its owner.
class KeyGate : public platform::KeySource, public Waitable {
 public:
  enum class State { kHeld, kOpen, kShut };

  KeyGate(LocalKeyboard& keyboard, State state) : keyboard_(keyboard), state_(state) {}

  void Open() { state_ = State::kOpen; }
  void Shut() { state_ = State::kShut; }
  bool open() const { return state_ == State::kOpen; }
  LocalKeyboard& keyboard() { return keyboard_; }
  // For a local call that nobody else can type for: once the keyboard's input has ended
  // and kGraceMicros have passed, `at_end` is called and the sysop's return-to-board key (F8)
  // follows, so the door closes in order instead of waiting for keys that cannot come.
  static constexpr int64_t kGraceMicros = 8'000'000;
  void CloseAtEnd(std::function<void()> at_end) { at_end_ = std::move(at_end); }

  bool TakeKey(platform::PcKey& key) override;
  bool ReadyForPc() override { return open() && keyboard_.ReadyForPc(); }
  void AddPollFds(std::vector<pollfd>& fds) override {
    if (open()) keyboard_.AddPollFds(fds);
  }
  void PollResult(std::span<const pollfd> fds) override {
    if (open()) keyboard_.PollResult(fds);
  }
  int64_t MaxSleepMicros() override { return open() ? keyboard_.MaxSleepMicros() : -1; }

 private:
  LocalKeyboard& keyboard_;
  State state_;
  std::function<void()> at_end_;
  int64_t ended_at_ = 0;
};

}  // namespace electa::host
