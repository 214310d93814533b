// --logon: a poll served outside any board (from inetd, a systemd socket unit or a listen:
// link) has nobody to tell the door who calls. The caller logs on at the line instead,
// answering the two questions the door's own local log-on asks at the keyboard, and the
// door reads the call from a DOOR.SYS made for it in a private folder of its own, which
// goes when the call ends. So one command line serves every caller, each voting under the
// name typed.
#pragma once

#include <csignal>
#include <memory>
#include <string>

#include "host/status.h"
#include "platform/regular_file.h"

namespace electa::host {

class StreamLine;

struct LoggedOnCaller {
  std::string name;  // in capitals, printable characters only
  bool ansi = false;
};

// The longest name taken: what a board's user name field holds.
constexpr size_t kLogonNameLength = 30;
// How long the caller may leave a question unanswered, as the door's own inactivity limit.
constexpr int kLogonIdleSeconds = 300;

// Asks on `line` for the caller's name (until one is given) and whether ANSI colour is
// wanted, echoing what is typed. False when the caller left first: the carrier went, a
// hang-up or termination signal came (`hangup`, woken through `wake_fd`), or a question
// waited `idle_seconds` without a key.
bool LogOnCaller(StreamLine& line, int wake_fd, const volatile sig_atomic_t* hangup,
                 int idle_seconds, LoggedOnCaller& caller);

// How the call log says a call ended whose caller left before logging on.
constexpr const char* kLeftBeforeLogon = "left before logging on";

// The DOOR.SYS for such a call: the caller on COM1, node 1, an hour to spend.
std::string LogonDoorSys(const LoggedOnCaller& caller);

// The private folder (mode 0700, under $TMPDIR or /tmp) that holds the call's DOOR.SYS. It
// is made, written and emptied through its own descriptor, never by a path looked up again,
// so nothing renamed or linked in its place is followed or removed.
class LogonDropFile {
 public:
  // Fails when the folder cannot be made, or when $TMPDIR may be written by others and is
  // not sticky (they could rename the folder away meanwhile).
  static Result<std::unique_ptr<LogonDropFile>> Make();
  ~LogonDropFile();
  LogonDropFile(const LogonDropFile&) = delete;
  LogonDropFile& operator=(const LogonDropFile&) = delete;

  // The drop file's path, through the process's name for the folder's descriptor where the
  // system has one (/proc/self/fd).
  const std::string& path() const { return path_; }
  Status Write(const LoggedOnCaller& caller) const;

 private:
  static constexpr const char* kDropFileName = "DOOR.SYS";
  LogonDropFile() = default;
  int parent_ = -1;  // $TMPDIR
  int folder_ = -1;  // the call's own folder
  std::string name_;
  platform::FileIdentity identity_;
  std::string path_;
};

}  // namespace electa::host
