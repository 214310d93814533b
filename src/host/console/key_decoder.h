// Turns the bytes a terminal sends for keys into PC keys: characters as their code page 437
// byte (UTF-8 mapped back through the code page), the escape sequences of function, cursor
// and editing keys in the forms common terminals send, and Alt as an Esc prefix or as the
// eighth bit.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "platform/wiring.h"

namespace electa::host {

class KeyDecoder {
 public:
  void Feed(uint8_t byte);
  void Feed(std::string_view bytes);
  // The bytes held as the start of a sequence waited long enough for the rest: they were
  // typed on their own (a lone Esc, Alt with a key, a byte that was not UTF-8 after all).
  void Timeout();
  // Some bytes are held, waiting for the rest of a sequence or for Timeout().
  bool holding() const { return !held_.empty(); }
  bool Take(platform::PcKey& key);
  bool has_keys() const { return !keys_.empty(); }

 private:
  void FeedPlain(uint8_t byte);
  void FeedEscape(uint8_t byte);
  void FeedUtf8(uint8_t byte);
  void FinishCsi(uint8_t final_byte);
  void FinishSs3(uint8_t final_byte);
  void Meta(uint8_t byte);
  void Emit(platform::PcKey key) { keys_.push_back(key); }

  std::string held_;  // an unfinished escape sequence or UTF-8 character
  base::Utf8Decoder utf8_;
  std::deque<platform::PcKey> keys_;
};

}  // namespace electa::host
