// All door state for the run in one object: the caller record, the start-up values, the
// output and input state, the service texts and the low-level library's channel blocks.
// Every procedure of the door takes it explicitly; a test creates a fresh one.
#pragma once

#include <functional>
#include <string>

#include "lowlevel/library.h"
#include "platform/text_colours.h"
#include "terminal/caller_record.h"

namespace electa::platform {
class Machine;
}
namespace electa::runtime {
class Runtime;
}

namespace electa::terminal {

// What start-up sets and the rest of the run reads.
struct StartupState {
  std::string BbsType;  // the drop-file kind: a row of door/drop_file_kinds.h
  std::string DropFilePath;
  std::string DropFileOption;  // the drop file named outside the configuration, or empty
  std::string BoardName;
  std::string SysopFirstName;
  std::string SysopLastName;
  std::string IrqOptionText;
  std::string AddrOptionText;
  int32_t LockedBaud = 0;
  float SharingActive = 0;  // kSharingActive when DOS file sharing is in use
  uint16_t VideoSegment = 0xB800;
  std::string AllowedKeys;
  std::string DefaultAllowedKeys;  // the start-up copy: codes 1 to 255
  float InactivityLimit = 300;
  float InputColor = platform::kLightCyan;
  float PrintLineBreaks = 1;  // the print defaults
  float PrintBeep = 0;
  float MoreAnswerLength = -1;  // one key (InputLine's kOneKey)
};

constexpr float kSharingActive = 1;

struct OutputState {
  float CurrentForeground = 0;
  float CurrentBackground = 0;
  float PendingCentreColumn = 0;
  float LocalEcho = 1;  // the log-ons switch it on with the value 0
};

// What the last ComputeMinutesLeft saw. A log-off minute behind the clock reads as lying
// after midnight; but when, with LogoffTime the same, at least the minutes then left have
// gone by since, the log-off minute passed with no check to see it (the sysop in DOS).
struct TimeReading {
  bool taken = false;
  int64_t minute = 0;  // of the clock, counted from 1970-01-01 00:00 (the date counts)
  float logoff_time = 0;
  float minutes_left = 0;
};

struct InputState {
  std::string InputText;
  float PromptActive = 0;             // kPromptWaiting while a pause prompt waits
  bool skip_next_time_check = false;  // set while a time warning prints
  float LastTimeWarning = 0;
  TimeReading last_reading;
};

constexpr float kPromptWaiting = 1;
constexpr float kNoPromptWaiting = 0;

struct ServiceState {
  std::string ServiceCommand;
  std::string ServiceArgument;
  std::string ServiceResult;
};

// How the call ended, for the sysop's call log. The first ending named stands: a caller who
// voted and then hung up during the goodbye voted.
struct CallEnding {
  std::string text;  // "voted for 2", "carrier lost", ...; empty while the call goes on
  void Name(const std::string& what) {
    if (text.empty()) text = what;
  }
};

struct Door {
  Door(platform::Machine& machine, runtime::Runtime& runtime);

  platform::Machine& machine;
  runtime::Runtime& runtime;
  lowlevel::Library library;

  int16_t CurrentWindow = 1;  // 1 = caller area (rows 1-23), 2 = status rows (24-25)
  CallerRecord caller;
  StartupState startup;
  OutputState output;
  InputState input;
  ServiceState service;
  std::string ProgramName;
  std::string ProgramVersion;
  CallEnding ending;
  // The exit code when the door closes in order: 1 once a data file stopped the poll.
  int exit_code = 0;

  // The door layer's CloseDoor, installed at start; EndDoor runs it.
  std::function<void(Door&)> closing;

  bool local() const { return caller.PortSpeed == kLocalPortSpeed; }
  // CommPort rounded as the driver calls want it. In a call that is not local this port is
  // open from OpenCommPort, which ends the door when it cannot open it, until CloseDoor lets
  // it go; a driver call on an open port has no error but a full transmit ring, so the
  // terminal's calls leave their codes alone except where a ring may be full.
  int port() const;
};

// How the terminal's lost-carrier, time-up, inactivity and sysop paths end the door: through
// the door layer's CloseDoor (installed in `closing`); never returns.
[[noreturn]] void EndDoor(Door& door);

}  // namespace electa::terminal
