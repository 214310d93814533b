/*
 * Maps ASCII characters, Alt keys and function keys to a character code and scan code. A table
 * built at compile time from the platform's key rows serves typed characters and Alt letters. Alt
 * with the top row and the function keys count up from the first code of their block.
 */
#include "host/console/pc_keys.h"

#include <array>
#include <string_view>

namespace electa::host::scan {
namespace {

using ScanTable = std::array<uint8_t, 128>;

constexpr ScanTable MakeTable() {
  ScanTable t{};
  for (const KeyRow& row : kKeyRows) {
    for (size_t i = 0; i < row.plain.size(); ++i) {
      t[uint8_t(row.plain[i])] = uint8_t(row.first_scan + i);
      t[uint8_t(row.shifted[i])] = uint8_t(row.first_scan + i);
    }
  }
  t[' '] = kSpace;
  // Ctrl and a letter types 1 to 26 on the letter's key.
  for (int c = 'a'; c <= 'z'; ++c)
    t[c - 'a' + 1] = t[c];
  // Must follow the Ctrl loop, which has just filled 8, 9, 10 and 13 with the scan codes of H, I,
  // J and M.
  t[8] = kBackspace;
  t[9] = kTab;
  t[10] = kEnter;  // Ctrl-Enter
  t[13] = kEnter;
  t[27] = kEsc;
  t[28] = t['\\'];
  t[29] = t[']'];
  t[30] = t['6'];
  t[31] = t['-'];
  t[127] = kBackspace;  // Ctrl-Backspace
  return t;
}

constexpr ScanTable kScans = MakeTable();

}  // namespace

uint8_t ForAscii(uint8_t ascii) {
  return ascii < 128 ? kScans[ascii] : 0;
}

platform::PcKey KeyForAscii(uint8_t ascii) {
  switch (ascii) {
    case 10:
    case 13:
      return {13, kEnter};
    case 8:
    case 127:
      return {8, kBackspace};
    default:
      return {ascii, ForAscii(ascii)};
  }
}

bool AltKey(uint8_t ascii, platform::PcKey& key) {
  if ((ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z')) {
    key = {0, kScans[ascii]};
    return true;
  }
  // The top row's Alt codes come after the function keys', not from the keys' scan codes.
  constexpr std::string_view kTopRow = "1234567890-=";
  if (const size_t at = kTopRow.find(char(ascii)); ascii != 0 && at != std::string_view::npos) {
    // '1' is at 0 and gives kAlt1; '0' is at 9 and gives kAlt1 + 9.
    key = {0, uint8_t(kAlt1 + at)};
    return true;
  }
  return false;
}

platform::PcKey FunctionKey(int n, bool shift, bool ctrl, bool alt) {
  // F11 and F12 have blocks of their own: n = 12 gives kF11 + 1. With several modifiers, Alt wins
  // over Ctrl, and Ctrl over Shift.
  if (n >= 11) {
    const int i = n - 11;
    if (alt) return {0, uint8_t(kAltF11 + i)};
    if (ctrl) return {0, uint8_t(kCtrlF11 + i)};
    if (shift) return {0, uint8_t(kShiftF11 + i)};
    return {0, uint8_t(kF11 + i)};
  }
  const int i = n - 1;
  if (alt) return {0, uint8_t(kAltF1 + i)};
  if (ctrl) return {0, uint8_t(kCtrlF1 + i)};
  if (shift) return {0, uint8_t(kShiftF1 + i)};
  return {0, uint8_t(kF1 + i)};
}

}  // namespace electa::host::scan
