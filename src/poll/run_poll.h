// The whole poll for one caller: start the door, check and load, the title screen with the
// standing, one vote from a first-time voter, and the door closed.
#pragma once

#include <string>

#include "poll/network_part.h"
#include "poll/poll_definition.h"

namespace electa::terminal {
struct Door;
}

namespace electa::poll {

// Which poll the door runs and what it writes besides its data files.
struct PollSetup {
  const Poll* poll = &DefaultPoll();
  std::string bulletin;                  // a DOS path; empty: no bulletin
  const NetworkPart* network = nullptr;  // a network poll's; null: this board's alone
};

// The results line with its colour codes: the door's own poll's, on one line.
std::string BuildResultsLine(const Counts& percents, float total);

[[noreturn]] void RunPoll(terminal::Door& door, const PollSetup& setup = {});

}  // namespace electa::poll
