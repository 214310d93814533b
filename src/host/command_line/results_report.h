// `electa --results [FOLDER] [--json]`: the poll's standing from its data files, for the
// sysop at a shell prompt and for scripts, without running the door.
//
// The files are read as the door reads them: the same names found without regard to case,
// the poll's own tally reader and percentage rule, the door's item reader. Missing files are an
// empty poll, as for the door; a tally the door could not read either is an error.
#pragma once

#include <string>

#include "poll/poll_definition.h"

namespace electa::host {

// The choices are poll::kChoiceList's, in its order.
struct Standing {
  poll::Counts counts{};
  poll::Counts percents{};  // as the title screen shows them
  float total = 0;          // poll::TotalVotes
  long voters = 0;          // items in the voter list
};

// False with the message in `error` when the files cannot be read as the door reads them.
bool ReadStanding(const std::string& folder, Standing& standing, std::string& error);

// UTF-8 text: one line per choice with its count, percentage and a bar, then the totals.
std::string StandingText(const Standing& standing);
// The same as one JSON object, on one line.
std::string StandingJson(const Standing& standing);

// The whole mode: 0, or 1 after a message on standard error.
int RunResults(const std::string& folder, bool json);

}  // namespace electa::host
