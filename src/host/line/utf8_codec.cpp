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
  for (const char c : bytes) {
    const uint8_t b = uint8_t(c);
    if (needed_ > 0) {
      if ((b & 0xC0) == 0x80) {
        code_ = (code_ << 6) | (b & 0x3F);
        if (--needed_ == 0) Finish(to_door);
        continue;
      }
      // The sequence broke off: it counts as one unknown character, and this byte starts
      // afresh.
      to_door.push_back(kUnknown);
      needed_ = 0;
    }
    if (b < 0x80) {
      to_door.push_back(char(b));
    } else if (b >= 0xC2 && b <= 0xDF) {
      code_ = b & 0x1F, lowest_ = 0x80, needed_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      code_ = b & 0x0F, lowest_ = 0x800, needed_ = 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
      code_ = b & 0x07, lowest_ = 0x10000, needed_ = 3;
    } else {
      to_door.push_back(kUnknown);  // a stray continuation byte, or one UTF-8 never uses
    }
  }
}

void Utf8Codec::Finish(std::string& to_door) {
  const bool valid = code_ >= lowest_ && code_ <= 0x10FFFF && !(code_ >= 0xD800 && code_ <= 0xDFFF);
  uint8_t byte = 0;
  // Only the bytes this codec sends as glyphs come back from one: a glyph of the control
  // range (a note for 13, a smiling face for 1) is no key the caller meant to press.
  if (valid && Cp437FromUnicode(code_, byte) && byte >= 0x80) {
    to_door.push_back(char(byte));
  } else {
    to_door.push_back(kUnknown);
  }
}

}  // namespace electa::host
