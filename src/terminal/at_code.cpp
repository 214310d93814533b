/*
 * Decodes the one code at a position into kind, values and length without keeping state, so a
 * caller walks a text by adding each length to its position.
 */
#include "terminal/at_code.h"

#include <algorithm>

namespace electa::terminal {
namespace {

// One digit of a colour code; a bad digit is 0, so a malformed code never fails.
int HexDigit(const std::string& text, size_t at) {
  if (at >= text.size()) return 0;
  const char c = text[at];
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

bool At(const std::string& text, size_t at, char c) {
  return at < text.size() && text[at] == c;
}

}  // namespace

AtCode ReadAtCode(const std::string& text, size_t position) {
  AtCode code;
  // Unsigned, so a position past the end would wrap to a huge count.
  const size_t left = text.size() - position;
  auto consumed = [left](size_t n) { return std::min(n, left); };

  if (text[position] != '@') {
    code.character = text[position];
    return code;
  }
  if (At(text, position + 1, 'X')) {
    const char letter = position + 2 < text.size() ? text[position + 2] : '\0';
    // Tested before the colour case because b is also a hex digit; upper case falls through, so
    // "@XB0" is background 11, foreground 0.
    if (letter == 'b' || letter == 'i' || letter == 'n') {
      code.kind = letter == 'b'   ? AtCode::Kind::kBlink
                  : letter == 'i' ? AtCode::Kind::kInverse
                                  : AtCode::Kind::kNormal;
      code.length = 3;
      return code;
    }
    code.kind = AtCode::Kind::kColour;
    code.background = HexDigit(text, position + 2);
    code.foreground = HexDigit(text, position + 3);
    // With "@X1" at the end of the text only 3 bytes are left, so the length is 3.
    code.length = consumed(4);
    return code;
  }
  if (At(text, position + 1, '@')) {
    code.kind = AtCode::Kind::kNothing;
    code.length = 2;
    return code;
  }
  const size_t close = text.find('@', position + 1);
  if (close != std::string::npos) {
    code.kind = AtCode::Kind::kMacro;
    // Counts both signs: "@AB@" at position 0 closes at 3, giving 4.
    code.length = close - position + 1;
    code.token = text.substr(position, code.length);
    return code;
  }
  code.kind = AtCode::Kind::kNothing;
  // An "@" as the last character takes 1.
  code.length = consumed(2);
  return code;
}

}  // namespace electa::terminal
