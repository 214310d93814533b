// The standing as a bulletin a board shows on its bulletin or news menu: an ANSI file in code
// page 437 with the question, each choice's count, percentage and bar, and the total. The
// door writes it after every stored vote and at start-up when it is missing, each time whole
// in place of the old one, so a board never shows half of it.
#pragma once

#include <string>

#include "poll/poll_definition.h"

namespace electa::terminal {
struct Door;
}

namespace electa::poll {

struct Tally;

// The bulletin's bytes: lines ended by CR LF, colours set by ANSI codes and reset at the end.
// `network_line`, when not empty, follows the total: what a network's standing counts.
std::string BulletinText(const Poll& poll, const std::string& board_name, const Counts& counts,
                         bool closed, const std::string& network_line = {});
// The widest a bar gets, at 100 per cent; narrower where long names leave less room.
constexpr size_t kBulletinBarWidth = 30;

// Writes the bulletin `name` (a DOS path) for the tally; empty, or "PATH: reason" when it
// could not be written (the old one then stays as it was).
std::string WriteBulletin(terminal::Door& door, const std::string& name, const Poll& poll,
                          const Tally& tally, const std::string& network_line = {});

}  // namespace electa::poll
