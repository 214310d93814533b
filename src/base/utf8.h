// The one UTF-8 decoder: for text that comes whole (a poll file, a BBSDEV.DRP) and for bytes
// that come in pieces (a caller's line, the sysop's keys). A sequence is UTF-8 when its lead
// byte is one UTF-8 uses (C2 to F4), the continuation bytes it announces follow, and what it
// encodes is no longer than needed, no surrogate and at most U+10FFFF. What a fault becomes is
// the caller's policy: the whole text refused, or each fault one replacement character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace electa::base {

constexpr char32_t kReplacementCharacter = U'\uFFFD';

enum class Utf8Policy {
  kStrict,   // the first fault refuses the whole text
  kReplace,  // each fault is one replacement character, and the text goes on
};

// Fed one byte at a time. Feed() says what the byte did: started or continued a sequence
// (kMore), ended a character (kCharacter, in code()), ended a sequence that is no UTF-8 or was
// a byte no UTF-8 uses (kFault), or broke off the sequence held so far, which is a fault of
// its own (kBrokenOff): that byte is then not taken, and is fed again.
class Utf8Decoder {
 public:
  enum class Step { kMore, kCharacter, kFault, kBrokenOff };
  Step Feed(uint8_t byte);
  char32_t code() const { return code_; }
  // A sequence is begun and not yet ended.
  bool holding() const { return needed_ > 0; }
  void Reset() { needed_ = 0; }

 private:
  char32_t code_ = 0;
  char32_t lowest_ = 0;  // below it the sequence was longer than needed (overlong)
  int needed_ = 0;       // continuation bytes still to come
};

// One character of whole text: what `text` holds at its start and how many bytes that takes;
// false for a fault there, with `length` the bytes it covers (a sequence that breaks off, or
// the text's end inside one, covers the bytes before the break).
bool DecodeCharacter(std::string_view text, char32_t& code, size_t& length);

// The whole of `text` as code points under `policy`: none when a strict text has a fault.
std::optional<std::u32string> DecodeUtf8(std::string_view text, Utf8Policy policy);

}  // namespace electa::base
