/*
 * Joins both halves to one state; the windows start initialisation through the serial driver.
 */
#include "lowlevel/library.h"

namespace electa::lowlevel {

Library::Library(platform::Machine& machine, runtime::Runtime& runtime)
    : serial_(machine, runtime, state_),
      windows_(machine, state_, [this] { serial_.Initialise(); }) {}

}  // namespace electa::lowlevel
