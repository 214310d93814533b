// The code page 437 tables against any bytes and any code points. A text turned into UTF-8
// is valid UTF-8 with one character per byte, and the key decoder turns the UTF-8 of any
// printable byte back into that byte; a code point the page has gives its byte as a key,
// one it lacks gives no key at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "host/console/key_decoder.h"
#include "host/cp437.h"
#include "utf8_reference.h"

namespace {

using electa::fuzz::Check;
using electa::fuzz::DecodeUtf8;

std::string KeysOf(const std::string& typed) {
  electa::host::KeyDecoder decoder;
  decoder.Feed(typed);
  decoder.Timeout();
  std::string keys;
  electa::platform::PcKey key;
  while (decoder.Take(key))
    keys.push_back(char(key.ascii));
  return keys;
}

void CheckText(std::string_view cp437) {
  std::vector<char32_t> characters;
  Check(DecodeUtf8(electa::host::Cp437ToUtf8(cp437), characters), "a text becomes valid UTF-8");
  Check(characters.size() == cp437.size(), "every byte becomes one character");

  std::string printable;
  for (char b : cp437) {
    if (uint8_t(b) >= 32 && uint8_t(b) != 127) printable.push_back(b);
  }
  Check(KeysOf(electa::host::Cp437ToUtf8(printable)) == printable,
        "a printable text typed on a UTF-8 terminal arrives as its bytes");
}

// A code point from the input, taken into the Unicode range; the characters the key
// decoder reads from UTF-8 are those from U+0080 on.
void CheckCodePoint(char32_t c) {
  std::string utf8;
  electa::host::AppendUtf8(utf8, c);
  uint8_t byte = 0;
  const bool on_page = electa::host::Cp437FromUnicode(c, byte);
  if (on_page) Check(byte != 0 || c == 0, "only U+0000 reads as byte 0");
  const std::string keys = KeysOf(utf8);
  if (on_page && byte != 0) {
    Check(keys == std::string(1, char(byte)), "a character the page has is typed as its byte");
  } else {
    Check(keys.empty(), "a character the page lacks is no key");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckText(std::string_view(reinterpret_cast<const char*>(data), size));
  for (size_t i = 0; i + 3 < size; i += 4) {
    const uint32_t raw = uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 |
                         uint32_t(data[i + 2]) << 16 | uint32_t(data[i + 3]) << 24;
    const char32_t c = char32_t(raw % 0x110000);
    if (c >= 0x80) CheckCodePoint(c);
  }
  return 0;
}
