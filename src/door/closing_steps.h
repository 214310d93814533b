// The steps of the door's end that lie outside CloseDoor itself, so that a test can watch
// them (how often the drop file is written back, through however many closing passes).
#pragma once

#include <functional>

#include "door/write_back.h"

namespace electa::terminal {
struct Door;
}

namespace electa::door {

struct ClosingSteps {
  std::function<void(terminal::Door&)> write_back = WriteBackDropFile;
};

[[noreturn]] void CloseDoor(terminal::Door& door, const ClosingSteps& steps);
// The door's closing sequence with these steps; a closing started from inside it (a carrier
// lost during the goodbye) takes the same steps.
void InstallCloseDoor(terminal::Door& door, ClosingSteps steps);

}  // namespace electa::door
