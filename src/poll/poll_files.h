// The poll's two data files in the door's working folder: the voter list "ELECTA.USR" (one
// caller's full name in capitals per line, in order of voting) and the tally "ELECTA.dat"
// (four lines: the counts for VOSK, MARRICK, DELMA and Undecided).
#pragma once

#include <array>
#include <string>

namespace electa::terminal {
struct Door;
}

namespace electa::poll {

constexpr int kChoices = 4;

struct Tally {
  std::array<std::string, kChoices> texts{"0", "0", "0", "0"};  // the lines as read
  std::array<float, kChoices> counts{0, 0, 0, 0};
};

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
