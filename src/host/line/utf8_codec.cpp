#include "host/line/utf8_codec.h"

#include "host/cp437.h"
#include "host/line/ansi_clear_codec.h"

namespace electa::host {
namespace {

constexpr char kUnknown = '?';

}  // namespace

void Utf8Codec::FromDoor(uint8_t byte, std::string& to_caller) {
  if (byte == kFormFeed) {
    to_caller += kAnsiClearScreen;
    return;
  }
  AppendCp437AsUtf8(to_caller, byte);
}

void Utf8Codec::FromCaller(std::string_view bytes, std::string& to_door, std::string&) {
  using Step = base::Utf8Decoder::Step;
  for (const char c : bytes) {
    Step step = decoder_.Feed(uint8_t(c));
    if (step == Step::kBrokenOff) {
      // The sequence broke off: it counts as one unknown character, and this byte starts
      // afresh.
      to_door.push_back(kUnknown);
      step = decoder_.Feed(uint8_t(c));
    }
    if (step == Step::kMore) continue;
    const char32_t code = decoder_.code();
    uint8_t byte = 0;
    if (step == Step::kCharacter && code < 0x80) {
      to_door.push_back(char(code));
    } else if (step == Step::kCharacter && Cp437FromUnicode(code, byte) && byte >= 0x80) {
      // Only the bytes this codec sends as glyphs come back from one: a glyph of the control
      // range (a note for 13, a smiling face for 1) is no key the caller meant to press.
      to_door.push_back(char(byte));
    } else {
      to_door.push_back(kUnknown);
    }
  }
}

}  // namespace electa::host
