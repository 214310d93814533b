// `electa --results [FOLDER] [--json]`: the poll's standing from its data files, for the
// sysop at a shell prompt and for scripts, without running the door.
//
// The files are read as the door reads them: the same names found without regard to case,
// the poll's own tally reader and percentage rule, the door's item reader. Missing files are an
// empty poll, as for the door; a tally the door could not read either is an error.
#pragma once

#include <string>

#include "host/status.h"
#include "poll/poll_definition.h"

namespace electa::host {

// The choices are the poll's, in its order.
struct Standing {
  const poll::Poll* poll = &poll::DefaultPoll();
  poll::Counts counts;
  poll::Counts percents;  // as the title screen shows them
  float total = 0;        // poll::TotalVotes
  long voters = 0;        // items in the voter list
};

// Fails when the files cannot be read as the door reads them.
Result<Standing> ReadStanding(const std::string& folder,
                              const poll::Poll& poll = poll::DefaultPoll());

// UTF-8 text: one line per choice with its count, percentage and a bar, then the totals; a
// poll file's question above them.
std::string StandingText(const Standing& standing);
// The same as one JSON object, on one line; a poll file's question as its first member.
std::string StandingJson(const Standing& standing);

// The whole mode: 0, or 1 after a message on standard error.
int RunResults(const std::string& folder, bool json, const poll::Poll& poll = poll::DefaultPoll());

}  // namespace electa::host
