// `electa --results [FOLDER] [--json]`: the poll's standing from its data files, for the
// sysop at a shell prompt and for scripts, without running the door.
//
// The files are read as the door reads them: the same names found without regard to case,
// the poll's own tally reader and percentage rule, the door's item reader. Missing files are an
// empty poll, as for the door; a tally the door could not read either is an error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/status.h"
#include "poll/poll_definition.h"

namespace electa::host {

// A network poll's part of the standing: each board's latest count, this board's first.
struct NetworkBoardReport {
  std::string address;
  poll::Counts counts;
  uint64_t sequence = 0;  // this board's: of the last count it sent, 0 before the first
  std::string time;       // "2027-01-04T23:40:34Z"; this board's: now
};
struct NetworkReport {
  std::string name;
  std::string standing_line;  // UTF-8
  std::vector<NetworkBoardReport> boards;
};

// The choices are the poll's, in its order.
struct Standing {
  const poll::Poll* poll = &poll::DefaultPoll();
  poll::Counts counts;
  poll::Counts percents;  // as the title screen shows them
  float total = 0;        // poll::TotalVotes
  long voters = 0;        // items in the voter list
  // On a network the counts, percentages and total are the network's; the voters this board's.
  std::optional<NetworkReport> network;
};

// Fails when the files cannot be read as the door reads them.
Result<Standing> ReadStanding(const std::string& folder,
                              const poll::Poll& poll = poll::DefaultPoll());

// The tally's counts alone, as ReadStanding reads them.
Result<poll::Counts> ReadTallyCounts(const std::string& folder,
                                     const poll::Poll& poll = poll::DefaultPoll());

// UTF-8 text: one line per choice with its count, percentage and a bar, then the totals; a
// poll file's question above them.
std::string StandingText(const Standing& standing);
// The same as one JSON object, on one line; a poll file's question as its first member.
std::string StandingJson(const Standing& standing);

// The whole mode: 0, or 1 after a message on standard error.
// With `network_file`, the network's standing after the inbound is read.
int RunResults(const std::string& folder, bool json, const poll::Poll& poll = poll::DefaultPoll(),
               const std::string& network_file = {});

}  // namespace electa::host
