// The keys of the sysop's terminal as the PC keyboard's: the BIOS key that an ASCII
// character, an Alt key or a function key stands for (the codes are in platform/scan_codes.h).
#pragma once

#include <cstdint>

#include "platform/scan_codes.h"
#include "platform/wiring.h"

namespace electa::host::scan {

// The codes themselves are the platform's table, named here as scan::kF1 and so on.
using namespace platform::scan;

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
