// A poll that runs across a network of boards: what the host hands the poll of the other
// boards' counts, and what it does after each stored vote. Without it the poll is this
// board's alone.
#pragma once

#include <functional>
#include <string>

#include "poll/poll_definition.h"

namespace electa::poll {

struct NetworkPart {
  Counts others;  // the other boards' latest counts added up, one per choice
  // Below the standing wherever it is shown: how many boards it counts and how old the
  // oldest count is; code page 437.
  std::string standing_line;
  // After every stored vote, this board's count for the others; empty, or why it was not
  // sent. It never waits for the network.
  std::function<std::string()> vote_stored;
};

// This board's counts with the other boards' added; `counts` alone without a network.
Counts WithOtherBoards(const Counts& counts, const NetworkPart* network);

}  // namespace electa::poll
