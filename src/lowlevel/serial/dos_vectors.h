// Reading and setting interrupt vectors the way a DOS program does, through INT 21h 35h and
// 25h, so that whoever hooks INT 21h sees the requests.
#pragma once

#include <cstdint>

#include "platform/registers.h"

namespace electa::platform {
class Machine;
}

namespace electa::lowlevel {

platform::FarPtr DosGetVector(platform::Machine& machine, uint8_t vector);
void DosSetVector(platform::Machine& machine, uint8_t vector, platform::FarPtr routine);

}  // namespace electa::lowlevel
