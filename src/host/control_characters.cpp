#include "host/control_characters.h"

#include <cstdint>
#include <cstdio>

#include "host/cp437.h"

namespace electa::host {
namespace {

std::string Hex(uint8_t byte, const char* form) {
  char text[8];
  std::snprintf(text, sizeof text, form, unsigned(byte));
  return text;
}

// The length of the well-formed UTF-8 character at `at`, 0 for none.
size_t CharacterAt(std::string_view text, size_t at, char32_t& c) {
  const uint8_t first = uint8_t(text[at]);
  const size_t length = Utf8SequenceLength(first);
  if (length == 0 || at + length > text.size()) return 0;
  c = length == 1 ? first : first & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const uint8_t next = uint8_t(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string ShownSafely(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const uint8_t byte = uint8_t(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      out += Hex(byte, "\\x%02x");
      ++i;
      continue;
    }
    if (byte < 0x80) {
      out += char(byte);
      ++i;
      continue;
    }
    char32_t c = 0;
    const size_t length = CharacterAt(text, i, c);
    if (length == 0) {
      out += Hex(byte, "\\x%02x");
      ++i;
    } else if (c >= 0x80 && c <= 0x9F) {
      out += Hex(uint8_t(c), "U+00%02X");
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace electa::host
