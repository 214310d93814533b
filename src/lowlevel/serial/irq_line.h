// A hardware interrupt line as the driver sees it: the vector it arrives through and its
// mask bit at the two 8259 controllers.
#pragma once

#include <cstdint>

namespace electa::platform {
class Machine;
}

namespace electa::lowlevel {

constexpr int kIrqLineCount = 16;

// The 8259 pair of an AT: the first controller at 20h/21h serves lines 0-7, the second at
// A0h/A1h lines 8-15 and is cascaded on line 2 of the first.
namespace pic {
constexpr uint16_t kMasterCommand = 0x20;
constexpr uint16_t kMasterMask = 0x21;
constexpr uint16_t kSlaveCommand = 0xA0;
constexpr uint16_t kSlaveMask = 0xA1;
constexpr uint8_t kNonSpecificEoi = 0x20;
constexpr uint8_t kCascadeBit = 0x04;  // line 2 of the first controller
}  // namespace pic

// INT 08h + line for lines 0-7, INT 70h + line - 8 for lines 8-15.
uint8_t LineVector(int line);

// Read the mask register, set or clear the line's bit, write it back. Unmasking a line of
// the second controller also clears the cascade bit of the first, its other bits kept.
void MaskLine(platform::Machine& machine, int line);
void UnmaskLine(platform::Machine& machine, int line);

}  // namespace electa::lowlevel
