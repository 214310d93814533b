// Keys from standard input when there is no local screen: a script or a terminal in its
// usual line mode types for the sysop. Each byte is a key; a line end (LF, CR or CR LF) is
// Enter, DEL is Backspace, and UTF-8 characters are mapped back to code page 437.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "base/utf8.h"
#include "host/console/local_keyboard.h"
#include "platform/wiring.h"

namespace electa::host {

class StdinKeys : public LocalKeyboard {
 public:
  static constexpr int64_t kReadIntervalMicros = 5'000;

  explicit StdinKeys(int fd) : fd_(fd) {}

  bool TakeKey(platform::PcKey& key) override;
  bool Ended() override;
  bool AtEnd() const override { return closed_ && keys_.empty(); }

  bool ReadyForPc() override;
  void AddPollFds(std::vector<pollfd>& fds) override;
  void PollResult(std::span<const pollfd> fds) override;

  // Decodes bytes as read; public so the rules can be tried without a descriptor.
  void Feed(const uint8_t* bytes, size_t count);

 private:
  void ReadAvailable();
  void ReadNow();

  int fd_;
  bool closed_ = false;
  bool after_cr_ = false;
  base::Utf8Decoder utf8_;
  uint8_t utf8_lead_ = 0;  // the first byte of an unfinished UTF-8 character
  std::deque<platform::PcKey> keys_;
  int64_t last_read_ = 0;
  bool taken_since_wait_ = false;
};

}  // namespace electa::host
