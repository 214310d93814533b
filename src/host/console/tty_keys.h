// The sysop's keyboard on the terminal: bytes read from standard input, turned into PC keys.
//
// TakeKey() is called at every instruction boundary, so it reads the terminal only when
// poll() said there is something, or at most every few milliseconds while the program is too
// busy to wait; between those it serves keys already decoded, without a system call.
#pragma once

#include <cstdint>
#include <span>

#include "host/console/key_decoder.h"
#include "host/console/local_keyboard.h"
#include "platform/wiring.h"

namespace electa::host {

// One read of a keyboard descriptor that poll() said has something, again when a signal
// interrupts it. The bytes read, none when there was nothing after all; `ended` is set at the
// end of the input or on an error, after which no more keys come.
std::span<const uint8_t> ReadKeyBytes(int fd, std::span<uint8_t> buffer, bool& ended);

class TtyKeys : public LocalKeyboard {
 public:
  // How long the start of a key sequence waits for the rest before it counts as typed on
  // its own (a lone Esc).
  static constexpr int64_t kSequenceWaitMicros = 30'000;
  // How often a busy program's polling looks at the terminal.
  static constexpr int64_t kReadIntervalMicros = 5'000;

  explicit TtyKeys(int fd) : fd_(fd) {}

  bool TakeKey(platform::PcKey& key) override;
  bool Ended() override;
  bool AtEnd() const override { return closed_ && !decoder_.has_keys(); }

  bool ReadyForPc() override;
  void AddPollFds(std::vector<pollfd>& fds) override;
  void PollResult(std::span<const pollfd> fds) override;
  int64_t MaxSleepMicros() override;

  // Forgets a sequence begun before the terminal was given away (to a shell).
  void Reset();

 private:
  // Reads what the terminal has, without waiting.
  void ReadAvailable();
  void ReadNow();

  int fd_;
  KeyDecoder decoder_;
  bool closed_ = false;  // end of file or hang-up: no more keys
  int64_t last_read_ = 0;
  int64_t held_since_ = 0;
  bool taken_since_wait_ = false;
};

}  // namespace electa::host
