#include "host/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace electa::host {
namespace {

// Bytes 0 to 31 and 127 to 255; 32 to 126 are ASCII.
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};

// Indexed by byte - 127, so byte 0x82 is entry 3, U+00E9.
constexpr char32_t kHigh[129] = {
    0x2302,                                                          // 7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Characters that terminals and input methods send for the same glyph.
constexpr std::pair<char32_t, uint8_t> kLookAlikes[] = {
    {0x03B2, 0xE1},  // Greek beta for sharp s
    {0x03BC, 0xE6},  // Greek mu for micro
    {0x2126, 0xEA},  // ohm sign
    {0x2211, 0xE4},  // n-ary summation
    {0x2205, 0xED},  // empty set
    {0x03D5, 0xED},  // phi symbol
    {0x2208, 0xEE},  // element of
    {0x220E, 0xFE},  // end of proof
};

using ReverseTable = std::array<std::pair<char32_t, uint8_t>, 256 - 32>;

// Glyph to byte for 127 to 255 and the control-range glyphs, sorted for a binary search.
const ReverseTable& Reverse() {
  // Built once, at the first lookup that is not plain ASCII, and shared by later ones.
  static const ReverseTable table = [] {
    // The fill below writes 31 + 129 + 1 = 161 of the 224 entries. The other 63 stay {0, 0} and
    // sort to the front, where no lookup matches them, because codes below 127 are answered before
    // the table is searched.
    ReverseTable t{};
    size_t n = 0;
    // Byte 0 is left out: its glyph is the blank, which must come back as byte 32.
    for (int b = 1; b < 32; ++b)
      t[n++] = {kLow[b], uint8_t(b)};
    for (int b = 127; b < 256; ++b)
      t[n++] = {kHigh[b - 127], uint8_t(b)};
    t[n++] = {0xFFFFFFFF, 0};  // fills the slot of byte 0, never matched
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

}  // namespace

char32_t Cp437Glyph(uint8_t byte) {
  if (byte < 32) return kLow[byte];
  if (byte < 127) return byte;
  return kHigh[byte - 127];
}

// `byte` is written only when the result is true.
bool Cp437FromUnicode(char32_t c, uint8_t& byte) {
  if (c < 127) {
    byte = uint8_t(c);
    return true;
  }
  const ReverseTable& table = Reverse();
  // Pairs compare by glyph first and byte second, so a search key with byte 0 lands on the entry
  // for `c` itself, not past it.
  auto it = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, uint8_t>{c, 0});
  if (it != table.end() && it->first == c) {
    byte = it->second;
    return true;
  }
  // Reached only when the exact glyph is missing, so a look-alike cannot override a real table
  // entry.
  for (const auto& [alike, b] : kLookAlikes) {
    if (alike == c) {
      byte = b;
      return true;
    }
  }
  return false;
}

// Each continuation byte carries six bits, high ones first: U+2588 becomes E2 96 88.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

void AppendCp437AsUtf8(std::string& out, uint8_t byte) {
  // Byte 127 has a glyph in the table, but in text it counts as delete.
  if (byte < 32 || byte == 127) {
    out.push_back(char(byte));
  } else {
    AppendUtf8(out, Cp437Glyph(byte));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  // Only a lower bound, as a glyph above ASCII takes two or three bytes.
  out.reserve(cp437.size());
  for (char ch : cp437)
    AppendCp437AsUtf8(out, uint8_t(ch));
  return out;
}

}  // namespace electa::host
