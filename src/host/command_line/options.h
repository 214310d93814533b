// The program's command line:
//
//   electa [MACHINE OPTIONS] [--] CONFIG-FILE [DOOR OPTIONS ...]
//   electa --attach PATH
//   electa --results [FOLDER] [--json] [--poll=FILE] [--network=FILE]
//   electa --network-sync --network=FILE [FOLDER] [--poll=FILE] [--log=FILE]
//   electa --network-key=FILE
//
// Machine options come first and start with "--" (-h and -V, alone or together, are --help
// and --version); the first other argument, or everything after "--", is the DOS command
// line, joined by single blanks as DOS passes a command tail. --attach, --results,
// --network-sync and --network-key may stand anywhere among the options; the modes they
// choose take their own options and arguments in any order, as getopt_long does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/line/link.h"
#include "host/status.h"
#include "platform/machine.h"
#include "platform/machine_time.h"

namespace electa::host {

struct PortOption {
  uint16_t base = 0;
  int irq = 0;
  Link link;
  std::string option;  // as written, for messages
};

enum class ScreenChoice { kAuto, kTty, kNone };

struct Options {
  enum class Mode { kRun, kHelp, kVersion, kAttach, kResults, kNetworkSync, kNetworkKey };
  Mode mode = Mode::kRun;
  // COM1 to COM4 first, in that order, then the other UARTs as given; `none` is left out.
  std::vector<PortOption> ports;
  bool ports_named = false;  // some --com, --comN or --uart was given, `none` too
  ScreenChoice screen = ScreenChoice::kAuto;
  std::string screen_dump;
  std::vector<platform::DriveMapping> drives;
  bool monochrome = false;
  bool no_share = false;
  platform::MachineTime clock_start = -1;  // -1: the host's local time
  double clock_rate = 1.0;
  std::string console_path;
  std::string drop_file;     // --drop-file, as given; PrepareDoorFiles makes it a DOS path
  std::string folder;        // --folder; empty: the current folder
  bool logon = false;        // the caller logs on at the line, with a drop file made for the call
  std::string log_path;      // the call log, empty for none
  std::string poll_file;     // --poll, a host path as given; empty: the door's own poll
  std::string bulletin;      // --bulletin, as given; PrepareDoorFiles makes it a DOS path
  std::string network_file;  // --network, a host path as given; empty: this board's poll alone
  std::string network_key;   // --network-key: the secret key file to make
  std::string attach_path;
  std::string results_folder;
  bool results_json = false;
  std::string command_tail;
};

struct ParsedCommandLine {
  Options options;
  // Lines for the sysop about a command line that runs but likely not as meant.
  std::vector<std::string> hints;
};

// `args` excludes the program's name. `today` gives the date when --clock gives only a time.
// A line that is no good fails with "OPTION: what is wrong", its first fault.
Result<ParsedCommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                           platform::MachineTime today);

// The help, built from the option rows, the line sides' and the drop-file kinds', within 80
// columns.
std::string HelpText();
// Every long option's name, without the leading "--", as the command line knows them.
std::vector<std::string_view> LongOptionNames();
// What the option `name` (without "--") says of a value it refuses, where one rule covers
// every value; empty otherwise.
std::string_view ValueNeeds(std::string_view name);
// ELECTA_VERSION: the project's version, which the build defines.
constexpr std::string_view kVersionText =
    "electa " ELECTA_VERSION
    "\n"
    "Licence: MIT. This is free software: you may change and pass it on; there is no "
    "warranty.\n";

}  // namespace electa::host
