// The whole poll for one caller: start the door, check and load, the title screen with the
// standing, one vote from a first-time voter, and the door closed.
#pragma once

#include <string>

#include "poll/poll_definition.h"

namespace electa::terminal {
struct Door;
}

namespace electa::poll {

// The results line with its colour codes.
std::string BuildResultsLine(const Counts& percents, float total);

[[noreturn]] void RunPoll(terminal::Door& door);

}  // namespace electa::poll
