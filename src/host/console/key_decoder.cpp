#include "host/console/key_decoder.h"

#include <utility>
#include <vector>

#include "host/console/pc_keys.h"
#include "host/cp437.h"

namespace electa::host {
namespace {

using platform::PcKey;

constexpr uint8_t kEscByte = 0x1B;
// Longer than any key sequence: what is held beyond this is noise, not a key.
constexpr size_t kMaxSequence = 16;

struct Modifiers {
  bool shift = false, alt = false, ctrl = false;
};

// xterm's modifier parameter: 1 plus 1 for Shift, 2 for Alt, 4 for Ctrl.
Modifiers FromParameter(int value) {
  const int bits = value > 1 ? value - 1 : 0;
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// Cursor and editing keys; the BIOS reports Ctrl forms for some of them.
struct CursorKey {
  uint8_t plain, ctrl;
};
constexpr CursorKey kUp{scan::kUp, scan::kCtrlUp}, kDown{scan::kDown, scan::kCtrlDown};
constexpr CursorKey kLeft{scan::kLeft, scan::kCtrlLeft}, kRight{scan::kRight, scan::kCtrlRight};
constexpr CursorKey kHome{scan::kHome, scan::kCtrlHome}, kEnd{scan::kEnd, scan::kCtrlEnd};
constexpr CursorKey kPageUp{scan::kPageUp, scan::kCtrlPageUp};
constexpr CursorKey kPageDown{scan::kPageDown, scan::kCtrlPageDown};
constexpr CursorKey kInsert{scan::kInsert, scan::kCtrlInsert};
constexpr CursorKey kDelete{scan::kDelete, scan::kCtrlDelete};

PcKey Cursor(CursorKey key, Modifiers m) {
  return {0, m.ctrl ? key.ctrl : key.plain};
}

// The final bytes of ESC [ and ESC O for the cursor keys.
constexpr std::pair<uint8_t, CursorKey> kLetterKeys[] = {
    {'A', kUp}, {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome}, {'F', kEnd},
};

// ESC [ n ~: the VT220 numbers of the editing keys and of F1 to F12.
constexpr std::pair<int, CursorKey> kEditingNumbers[] = {
    {1, kHome},   {7, kHome},   {4, kEnd},    {8, kEnd},
    {2, kInsert}, {3, kDelete}, {5, kPageUp}, {6, kPageDown},
};
constexpr std::pair<int, int> kFunctionNumbers[] = {
    {11, 1}, {12, 2}, {13, 3}, {14, 4},  {15, 5},  {17, 6},
    {18, 7}, {19, 8}, {20, 9}, {21, 10}, {23, 11}, {24, 12},
};

// A cursor key or F1 to F4 (P to S) by the final byte of ESC [ or ESC O.
bool LetterKey(uint8_t final_byte, Modifiers m, PcKey& key) {
  for (const auto& [letter, cursor] : kLetterKeys) {
    if (letter != final_byte) continue;
    key = Cursor(cursor, m);
    return true;
  }
  if (final_byte < 'P' || final_byte > 'S') return false;
  key = scan::FunctionKey(final_byte - 'P' + 1, m.shift, m.ctrl, m.alt);
  return true;
}

bool TildeKey(int n, Modifiers m, PcKey& key) {
  for (const auto& [number, cursor] : kEditingNumbers) {
    if (number != n) continue;
    key = Cursor(cursor, m);
    return true;
  }
  for (const auto& [number, f] : kFunctionNumbers) {
    if (number != n) continue;
    key = scan::FunctionKey(f, m.shift, m.ctrl, m.alt);
    return true;
  }
  return false;
}

// Parameters of a CSI sequence: numbers separated by semicolons. False for private forms
// (mouse and other reports), which are not keys.
bool ParseParameters(std::string_view text, std::vector<int>& out) {
  out.assign(1, 0);
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      out.back() = out.back() * 10 + (c - '0');
      if (out.back() > 9999) return false;
    } else if (c == ';') {
      out.push_back(0);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  for (char c : bytes)
    Feed(uint8_t(c));
}

void KeyDecoder::Feed(uint8_t byte) {
  if (held_.empty()) {
    FeedPlain(byte);
  } else if (uint8_t(held_[0]) == kEscByte) {
    FeedEscape(byte);
  } else {
    FeedUtf8(byte);
  }
}

void KeyDecoder::FeedPlain(uint8_t byte) {
  if (byte == kEscByte) {
    held_.assign(1, char(byte));
  } else if (byte == 0) {
    // Ctrl-Space: no character the BIOS would report with a code.
  } else if (byte < 0x80) {
    Emit(scan::KeyForAscii(byte));
  } else if (utf8_.Feed(byte) == base::Utf8Decoder::Step::kMore) {
    held_.assign(1, char(byte));
  } else {
    Meta(byte);
  }
}

void KeyDecoder::FeedEscape(uint8_t byte) {
  if (held_.size() == 1) {
    if (byte == '[' || byte == 'O') {
      held_.push_back(char(byte));
      return;
    }
    held_.clear();
    PcKey key;
    if (byte == kEscByte) {
      Emit(scan::KeyForAscii(kEscByte));
      held_.assign(1, char(byte));
    } else if (scan::AltKey(byte, key)) {
      Emit(key);
    } else {
      // Alt with a key the BIOS has no Alt code for: the Esc and the key as typed.
      Emit(scan::KeyForAscii(kEscByte));
      FeedPlain(byte);
    }
    return;
  }
  const bool csi = held_[1] == '[';
  if (csi && held_.size() == 2 && byte == '[') {  // the Linux console's F1 to F5: ESC [ [ A
    held_.push_back(char(byte));
    return;
  }
  if (csi && held_.size() == 3 && held_[2] == '[') {
    held_.clear();
    if (byte >= 'A' && byte <= 'E') Emit(scan::FunctionKey(byte - 'A' + 1, false, false, false));
    return;
  }
  if (byte >= 0x20 && byte <= 0x3F && held_.size() < kMaxSequence) {
    held_.push_back(char(byte));
  } else if (byte >= 0x40 && byte <= 0x7E) {
    if (csi) {
      FinishCsi(byte);
    } else {
      FinishSs3(byte);
    }
    held_.clear();
  } else {
    // Not a sequence after all: what was held is dropped, the byte counts on its own.
    held_.clear();
    FeedPlain(byte);
  }
}

void KeyDecoder::FinishCsi(uint8_t final_byte) {
  std::vector<int> params;
  if (!ParseParameters(std::string_view(held_).substr(2), params)) return;
  Modifiers m = FromParameter(params.size() > 1 ? params[1] : 1);
  PcKey key;
  switch (final_byte) {
    case '~':
      if (TildeKey(params[0], m, key)) Emit(key);
      return;
    // rxvt marks modifiers by the final byte instead.
    case '^':
    case '$':
    case '@':
      m.ctrl = final_byte != '$';
      m.shift = final_byte != '^';
      if (TildeKey(params[0], m, key)) Emit(key);
      return;
    case 'Z':
      Emit({0, scan::kTab});  // Shift-Tab
      return;
    default:
      if (LetterKey(final_byte, m, key)) Emit(key);
      return;
  }
}

void KeyDecoder::FinishSs3(uint8_t final_byte) {
  std::vector<int> params;
  if (!ParseParameters(std::string_view(held_).substr(2), params)) return;
  PcKey key;
  if (LetterKey(final_byte, FromParameter(params[0]), key)) {
    Emit(key);
  } else if (final_byte == 'M') {
    Emit(scan::KeyForAscii('\r'));  // keypad Enter
  } else if (final_byte >= 'j' && final_byte <= 'y') {
    // The keypad in application mode: * + , - . / and the digits.
    Emit(scan::KeyForAscii(uint8_t("*+,-./0123456789"[final_byte - 'j'])));
  }
}

void KeyDecoder::FeedUtf8(uint8_t byte) {
  using Step = base::Utf8Decoder::Step;
  const Step step = utf8_.Feed(byte);
  if (step == Step::kBrokenOff) {
    // The lead byte was not UTF-8 after all but a key with the eighth bit set.
    Timeout();
    Feed(byte);
    return;
  }
  held_.push_back(char(byte));
  if (step == Step::kMore) return;
  held_.clear();
  uint8_t cp437 = 0;
  // Characters the code page lacks are no key the PC could have typed.
  if (step == Step::kCharacter && Cp437FromUnicode(utf8_.code(), cp437) && cp437 != 0)
    Emit({cp437, scan::ForAscii(cp437)});
}

void KeyDecoder::Meta(uint8_t byte) {
  PcKey key;
  if (scan::AltKey(byte & 0x7F, key)) Emit(key);
}

void KeyDecoder::Timeout() {
  if (held_.empty()) return;
  std::string held;
  held.swap(held_);
  utf8_.Reset();
  if (uint8_t(held[0]) != kEscByte) {
    if (held.size() == 1) Meta(uint8_t(held[0]));
    return;
  }
  PcKey key;
  if (held.size() == 1) {
    Emit(scan::KeyForAscii(kEscByte));
  } else if (held == "\x1bO" && scan::AltKey('O', key)) {
    Emit(key);
  } else if (held == "\x1b[") {
    Emit(scan::KeyForAscii(kEscByte));
    Emit(scan::KeyForAscii('['));
  }
  // A longer unfinished sequence is dropped: it was a key whose end got lost.
}

bool KeyDecoder::Take(platform::PcKey& key) {
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}

}  // namespace electa::host
