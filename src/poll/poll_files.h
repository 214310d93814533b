// The poll's two data files in the door's working folder (named in poll_definition.h): the
// voter list and the tally.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "poll/poll_definition.h"

namespace electa::terminal {
struct Door;
}

namespace electa::poll {

struct Tally {
  std::array<std::string, kChoices> texts{"0", "0", "0", "0"};  // the lines as read
  Counts counts{0, 0, 0, 0};
};

// The tally from the file's items as `next_item` reads them one after another: the door
// reads through its file channel, `--results` from the file's bytes, both by this rule.
// Fewer than kChoices items is the reader's error 62.
Tally ReadTally(const std::function<std::string()>& next_item);

// Whether `user_name` is listed; the whole file is always read.
bool HasVoted(terminal::Door& door, const std::string& user_name);
// The four counts; a missing file gives four zeros. Fewer than four items is an error 62.
Tally LoadTally(terminal::Door& door);
// Records one vote for `choice` (1-4) by `user_name` and returns the tally as stored. Under
// an exclusive lock on the voter list the tally is read afresh, so votes cast meanwhile on
// other nodes are never lost; a caller listed meanwhile by another node is not counted
// twice. The new tally is written beside the old one, then the name is appended, then the
// new tally is renamed over the old: a failure at any moment leaves a whole tally, and a
// listed caller without a counted vote only from the instant between the last two steps.
Tally StoreVote(terminal::Door& door, const std::string& user_name, int choice);

// The form in which a name is written to the voter list so that reading it back returns the
// name whole: capitals, control characters as blanks, double quotes as apostrophes, blanks
// at the ends dropped, and the whole name in double quotes when it holds a comma.
std::string VoterListLine(const std::string& user_name);
// The standard number text with one leading blank for 0 or more: the tally's line form.
std::string CountText(float count);

}  // namespace electa::poll
