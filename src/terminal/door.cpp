#include "terminal/door.h"

#include "runtime/rounding.h"
#include "runtime/runtime.h"

namespace electa::terminal {

Door::Door(platform::Machine& m, runtime::Runtime& run_time)
    : machine(m), runtime(run_time), library(m, run_time) {}

int Door::port() const {
  return int(runtime::RoundHalfEven(caller.CommPort));
}

void EndDoor(Door& door) {
  if (door.closing) door.closing(door);
  // Without a closing sequence (tests of the terminal alone) the program just ends.
  door.runtime.End(0);
  __builtin_unreachable();
}

}  // namespace electa::terminal
