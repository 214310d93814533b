// Any bytes as what a caller on a UTF-8 terminal types, fed in pieces. The door gets at most
// one byte per byte typed, the same however the bytes were cut, and each byte from 80h up is
// one the code page shows as the glyph that was typed. Valid UTF-8 arrives character by
// character: ASCII as itself, a glyph the page has from 80h up as its byte, anything else
// as "?".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "host/cp437.h"
#include "host/utf8_codec.h"

namespace {

using electa::fuzz::Check;

std::string Typed(const std::vector<std::string>& pieces) {
  electa::host::Utf8Codec codec;
  std::string to_door, to_caller;
  for (const std::string& piece : pieces) codec.FromCaller(piece, to_door, to_caller);
  Check(to_caller.empty(), "typing makes no answer to the caller");
  return to_door;
}

// The code points of valid UTF-8, or false (overlong forms, surrogates and values past
// U+10FFFF are invalid).
bool DecodeUtf8(std::string_view text, std::vector<char32_t>& out) {
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = uint8_t(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2
                        : lead >= 0xE0 && lead < 0xF0   ? 3
                        : lead >= 0xF0 && lead < 0xF5   ? 4
                                                        : 0;
    if (length == 0 || i + length > text.size()) return false;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const uint8_t next = uint8_t(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kShortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out.push_back(c);
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  electa::fuzz::FuzzInput input(data, size);
  const std::string whole = Typed({text});
  Check(Typed(electa::fuzz::CutIntoPieces(input, text)) == whole,
        "the door gets the same bytes however the typing was cut");
  Check(whole.size() <= text.size(), "the door gets no more bytes than were typed");
  for (char c : whole) {
    const uint8_t b = uint8_t(c);
    uint8_t back = 0;
    Check(b < 0x80 || (electa::host::Cp437FromUnicode(electa::host::Cp437Glyph(b), back) &&
                       back == b),
          "a byte from 80h up is one the code page shows");
  }

  std::vector<char32_t> characters;
  if (!DecodeUtf8(text, characters)) return 0;
  std::string expected;
  for (char32_t ch : characters) {
    uint8_t b = 0;
    if (ch < 0x80) {
      expected.push_back(char(ch));
    } else {
      expected.push_back(electa::host::Cp437FromUnicode(ch, b) && b >= 0x80 ? char(b) : '?');
    }
  }
  Check(whole == expected, "valid UTF-8 arrives one byte per character");
  return 0;
}
