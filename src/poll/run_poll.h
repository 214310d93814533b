// The whole poll for one caller: start the door, check and load, the title screen with the
// standing, one vote from a first-time voter, and the door closed.
#pragma once

#include <array>
#include <string>

namespace electa::terminal {
struct Door;
}

namespace electa::poll {

// The percentage each choice shows: count / total and then x 100 in single precision, made
// whole through a 16-bit integer with halves to the even neighbour; 0 for a count below 1.
std::array<float, 4> PercentsShown(const std::array<float, 4>& counts, float total);
// The results line with its colour codes.
std::string BuildResultsLine(const std::array<float, 4>& percents, float total);

[[noreturn]] void RunPoll(terminal::Door& door);

}  // namespace electa::poll
