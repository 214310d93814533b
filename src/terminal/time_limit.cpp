#include "terminal/time_limit.h"

namespace electa::terminal {

// Placeholder until key input and time limits land.
float ComputeMinutesLeft(Door&) { return 0; }
void CheckTimeLimit(Door&, float) {}
void TimeCheck(Door&) {}

}  // namespace electa::terminal
