#include "terminal/door.h"

#include "runtime/rounding.h"
#include "runtime/runtime.h"

namespace electa::terminal {

Door::Door(platform::Machine& m, runtime::Runtime& runtime)
    : machine(m), rt(runtime), lib(m, runtime) {}

int Door::port() const {
  return int(runtime::RoundHalfEven(caller.CommPort));
}

void CloseDoor(Door& door) {
  if (door.close_door) door.close_door(door);
  // Without a closing sequence (tests of the terminal alone) the program just ends.
  door.rt.End(0);
  __builtin_unreachable();
}

}  // namespace electa::terminal
