// The keyboard of the door's own machine: the sysop's terminal, or standard input when there
// is no local screen. A board hands a door standard input that is not always the sysop's (the
// board daemon's own console, or a pty that carries the caller), so its keys reach the door
// only through a KeyGate that the call's settling opens.
#pragma once

#include <cstdint>
#include <vector>

#include "host/waitable.h"
#include "platform/wiring.h"

namespace electa::host {

class LocalKeyboard : public platform::KeySource, public Waitable {
 public:
  // True when no key can come any more: the input is at its end and every key is taken.
  virtual bool Ended() = 0;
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

  bool TakeKey(platform::PcKey& key) override { return open() && keyboard_.TakeKey(key); }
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
};

}  // namespace electa::host
