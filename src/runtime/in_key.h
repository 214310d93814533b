// The polled keyboard: empty text when no key is waiting, the character of an
// ordinary key, or code 0 followed by the scan code for a function or Alt key. It asks the
// BIOS keyboard service (INT 16h), whose check idles the machine when nothing is there.
#pragma once

#include <string>

namespace electa::platform {
class Machine;
}

namespace electa::runtime {

std::string InKey(platform::Machine& machine);

}  // namespace electa::runtime
