// The video BIOS services (INT 10h) the windows use: the hardware cursor, scrolling and
// clearing a rectangle, and the EGA information call that tells a CGA from later adapters.
#pragma once

#include <cstdint>

namespace electa::platform {
class Machine;
}

namespace electa::lowlevel {

// A rectangle of the screen, 0-based and inclusive.
struct ScreenRectangle {
  uint8_t top = 0, left = 0, bottom = 0, right = 0;
};

// Service 02h: the cursor of a display page.
void SetCursorPosition(platform::Machine& machine, uint8_t page, uint8_t row, uint8_t column);

// Service 06h: scrolls the rectangle up, filling with blanks in `attribute`; 0 lines clears it.
void ScrollUp(platform::Machine& machine, uint8_t lines, uint8_t attribute, ScreenRectangle area);

// Service 12h, subfunction 10h: an EGA or VGA BIOS overwrites the answer field; the CGA's
// BIOS does not know the call and leaves it as it was.
bool HasEgaOrBetter(platform::Machine& machine);

}  // namespace electa::lowlevel
