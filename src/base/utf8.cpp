/*
 * Decodes UTF-8 with a state machine fed one byte at a time. DecodeCharacter runs a fresh decoder
 * for one character, and DecodeUtf8 repeats that along the text, refusing or replacing malformed
 * stretches as the policy says.
 */
#include "base/utf8.h"

namespace electa::base {

Utf8Decoder::Step Utf8Decoder::Feed(uint8_t byte) {
  if (needed_ > 0) {
    if ((byte & 0xC0) != 0x80) {
      // In E2 41 the sequence breaks off at 41h, which DecodeCharacter leaves uncounted, so its
      // next call reads it as "A".
      needed_ = 0;
      return Step::kBrokenOff;
    }
    code_ = (code_ << 6) | (byte & 0x3F);
    if (--needed_ > 0) return Step::kMore;
    // Checked only once the last byte is in: E0 80 80 gives 0, below 800h, and is one fault three
    // bytes long.
    const bool valid =
        code_ >= lowest_ && code_ <= 0x10FFFF && !(code_ >= 0xD800 && code_ <= 0xDFFF);
    return valid ? Step::kCharacter : Step::kFault;
  }
  if (byte < 0x80) {
    code_ = byte;
    return Step::kCharacter;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    code_ = byte & 0x1F, lowest_ = 0x80, needed_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    code_ = byte & 0x0F, lowest_ = 0x800, needed_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    code_ = byte & 0x07, lowest_ = 0x10000, needed_ = 3;
  } else {
    return Step::kFault;  // a stray continuation byte, or one UTF-8 never uses
  }
  return Step::kMore;
}

bool DecodeCharacter(std::string_view text, char32_t& code, size_t& length) {
  Utf8Decoder decoder;
  for (length = 0; length < text.size();) {
    const Utf8Decoder::Step step = decoder.Feed(uint8_t(text[length]));
    if (step == Utf8Decoder::Step::kBrokenOff) return false;
    ++length;
    if (step == Utf8Decoder::Step::kCharacter) {
      code = decoder.code();
      return true;
    }
    if (step == Utf8Decoder::Step::kFault) return false;
  }
  return false;  // the text ends inside a sequence
}

std::optional<std::u32string> DecodeUtf8(std::string_view text, Utf8Policy policy) {
  std::u32string decoded;
  for (size_t at = 0; at < text.size();) {
    char32_t code = 0;
    size_t length = 0;
    if (DecodeCharacter(text.substr(at), code, length)) {
      decoded.push_back(code);
    } else if (policy == Utf8Policy::kStrict) {
      return std::nullopt;
    } else {
      decoded.push_back(kReplacementCharacter);
    }
    // A fresh decoder cannot break off on its first byte, so length is at least 1 here and the
    // loop ends.
    at += length;
  }
  return decoded;
}

}  // namespace electa::base
