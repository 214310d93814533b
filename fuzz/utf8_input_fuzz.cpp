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
#include "host/line/utf8_codec.h"
#include "utf8_reference.h"

namespace {

using electa::fuzz::Check;
using electa::fuzz::DecodeUtf8;

std::string Typed(const std::vector<std::string>& pieces) {
  electa::host::Utf8Codec codec;
  std::string to_door, to_caller;
  for (const std::string& piece : pieces)
    codec.FromCaller(piece, to_door, to_caller);
  Check(to_caller.empty(), "typing makes no answer to the caller");
  return to_door;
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
    Check(b < 0x80 ||
              (electa::host::Cp437FromUnicode(electa::host::Cp437Glyph(b), back) && back == b),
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
