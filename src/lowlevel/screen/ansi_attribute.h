// The attribute changes of the escape sequence ending in "m", on a PC text attribute: bits 0-2
// foreground, bit 3 intensity, bits 4-6 background, bit 7 blink.
#pragma once

#include <cstdint>

namespace electa::lowlevel {

// The attribute after one "m" parameter. Parameters the window does not know (3, 6, 9 to 29,
// 38, 39, 48 and above) leave it as it is.
uint8_t ApplyAnsiAttribute(uint8_t attribute, uint16_t parameter);

// A colour in ANSI order (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan,
// 7 white) as a PC colour field, which has red and blue the other way round.
uint8_t PcColourOfAnsi(uint16_t ansi_colour);

}  // namespace electa::lowlevel
