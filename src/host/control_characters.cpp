#include "host/control_characters.h"

#include <cstdint>
#include <cstdio>

#include "base/utf8.h"

namespace electa::host {
namespace {

std::string Hex(uint8_t byte, const char* form) {
  char text[8];
  std::snprintf(text, sizeof text, form, unsigned(byte));
  return text;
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
    size_t length = 0;
    if (!base::DecodeCharacter(text.substr(i), c, length)) {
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
