// The sysop's call log (--log=FILE): one line per call appended to the file, in one write so
// that nodes sharing the file never mix their lines.
#pragma once

#include <string>
#include <vector>

#include "host/status.h"
#include "platform/wiring.h"

namespace electa::host {

struct Options;

class HostCallLog : public platform::CallLog {
 public:
  explicit HostCallLog(const Options& options);
  ~HostCallLog() override;
  HostCallLog(const HostCallLog&) = delete;
  HostCallLog& operator=(const HostCallLog&) = delete;

  // Opens the call log, when one is asked for; a failure reads "--log=FILE: reason".
  Status Open();
  void CallEnded(const platform::CallSummary& call) override;

 private:
  // The line side of the call as the command line named it, "local" for a local call.
  std::string LineSide(const platform::CallSummary& call) const;

  std::string log_path_;
  int log_fd_ = -1;
  struct NamedPort {
    uint16_t base;
    std::string link;
  };
  std::vector<NamedPort> ports_;
};

// The call log's line for a call, with its line end: date and time the call started, node,
// caller, line side, how it ended and the minutes it took.
//   2026-12-20 12:00:00 node=1 caller="JOHN DOE" line=stdio ended="voted for 2" minutes=3
std::string CallLogLine(const platform::CallSummary& call, const std::string& line_side);

}  // namespace electa::host
