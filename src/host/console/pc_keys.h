// The PC keyboard's codes as the BIOS reports them: the scan code of each key of the US
// layout, and the code-0 keys (function, cursor and Alt keys).
#pragma once

#include <cstdint>

#include "platform/wiring.h"

namespace electa::host::scan {

constexpr uint8_t kEsc = 1;
constexpr uint8_t kBackspace = 14;
constexpr uint8_t kTab = 15;
constexpr uint8_t kEnter = 28;
constexpr uint8_t kSpace = 57;
constexpr uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPageUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPageDown = 81;
constexpr uint8_t kInsert = 82;
constexpr uint8_t kDelete = 83;
constexpr uint8_t kShiftF1 = 84;  // then Ctrl-F1 at 94 and Alt-F1 at 104, ten each
constexpr uint8_t kCtrlF1 = 94;
constexpr uint8_t kAltF1 = 104;
constexpr uint8_t kCtrlLeft = 115;
constexpr uint8_t kCtrlRight = 116;
constexpr uint8_t kCtrlEnd = 117;
constexpr uint8_t kCtrlPageDown = 118;
constexpr uint8_t kCtrlHome = 119;
constexpr uint8_t kAlt1 = 120;  // Alt-1 to Alt-9, Alt-0, Alt-minus, Alt-equals: 120 to 131
constexpr uint8_t kCtrlPageUp = 132;
constexpr uint8_t kF11 = 133;
constexpr uint8_t kF12 = 134;
constexpr uint8_t kShiftF11 = 135;
constexpr uint8_t kCtrlF11 = 137;
constexpr uint8_t kAltF11 = 139;
constexpr uint8_t kCtrlUp = 141;
constexpr uint8_t kCtrlDown = 145;
constexpr uint8_t kCtrlInsert = 146;
constexpr uint8_t kCtrlDelete = 147;

// The scan code of the key that types an ASCII character (shifted or with Ctrl included),
// 0 for characters no single key types.
uint8_t ForAscii(uint8_t ascii);

// The BIOS key for an ASCII character typed as such: Enter, Backspace, Tab and Esc with
// their own codes, everything else with its key's scan code.
platform::PcKey KeyForAscii(uint8_t ascii);

// Alt held with a letter or digit key: code 0 and that key's scan code. False for
// characters whose Alt form the BIOS does not report.
bool AltKey(uint8_t ascii, platform::PcKey& key);

// Function key n (1 to 12) with the modifiers of an xterm-style parameter.
platform::PcKey FunctionKey(int n, bool shift, bool ctrl, bool alt);

}  // namespace electa::host::scan
