/*
 * Parses the command line and carries out the mode it chose: help, version and the small modes
 * return straight from Main, and a door call goes on to RunDoor. RunDoor sets things up in a fixed
 * order, poll, network, log-on drop file, door files, session, because the later steps use what
 * the earlier ones put in the options. Until the session is open, a failure is told on the console
 * and ends with kStartupFailed. After that, the session is closed before a failure is printed, and
 * what the emulated machine throws is turned into an exit code.
 */
#include "host/command_line/main.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "host/caller_logon.h"
#include "host/command_line/board_network.h"
#include "host/command_line/door_files.h"
#include "host/command_line/options.h"
#include "host/command_line/results_report.h"
#include "host/console/stderr_console.h"
#include "host/console/sysop_lines.h"
#include "host/console_socket/console_attach.h"
#include "host/control_characters.h"
#include "host/host_clock.h"
#include "host/host_session.h"
#include "host/poll_file.h"
#include "host/signals.h"
#include "host/standard_fds.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "poll/program.h"

namespace electa::host {
namespace {

// The poll --poll names, read whole before anything else starts; false after a message. A
// file that cannot be read is named as the option gave it; a fault inside the file by its
// path and line.
bool LoadPoll(const std::string& path, poll::Poll& poll) {
  // Without --poll the caller's poll stays untouched. Callers repeat this test on the path to
  // choose between it and the default poll.
  if (path.empty()) return true;
  const Result<std::string> bytes = ReadRegularFile(path, kLargestPollFile);
  if (!bytes.ok()) {
    Complain("--poll=" + bytes.message());
    return false;
  }
  Result<poll::Poll> read = ParsePollFile(path, *bytes, ReadRegularFile);
  if (!read.ok()) {
    Complain(read.message());
    return false;
  }
  poll = std::move(*read);
  return true;
}

// Takes its own copy of the options, since the log-on file and PrepareDoorFiles both change them.
int RunDoor(Options options) {
  poll::Poll own_poll;
  if (!LoadPoll(options.poll_file, own_poll)) return platform::exit_code::kStartupFailed;
  // May refer to own_poll, and the setup further down may point to it, so own_poll must stay in
  // place until the door has ended.
  const poll::Poll& the_poll = options.poll_file.empty() ? poll::DefaultPoll() : own_poll;
  std::unique_ptr<BoardNetwork> network;
  if (!options.network_file.empty()) {
    Result<std::unique_ptr<BoardNetwork>> opened =
        BoardNetwork::Open(options.network_file, options.folder, the_poll, options.log_path, true);
    if (!opened.ok()) {
      Complain(opened.message());
      return platform::exit_code::kStartupFailed;
    }
    network = std::move(*opened);
  }
  // Declared before the session and the machine, so it is destroyed after both.
  std::unique_ptr<LogonDropFile> logon_file;
  if (options.logon) {
    Result<std::unique_ptr<LogonDropFile>> made = LogonDropFile::Make();
    if (!made.ok()) {
      Complain("--logon: " + made.message());
      return platform::exit_code::kStartupFailed;
    }
    logon_file = std::move(*made);
    // Set before PrepareDoorFiles, which then treats it as it would a --drop-file. Nothing is
    // overwritten, because the parser refuses the two options together.
    options.drop_file = logon_file->path();
  }
  // Rewrites paths in the options, so it must run before the bulletin path is copied and the
  // session is built from them.
  if (const Status prepared = PrepareDoorFiles(options, own_poll.art_file); !prepared.ok()) {
    Complain(prepared.message());
    return platform::exit_code::kStartupFailed;
  }
  poll::PollSetup setup;
  if (!options.poll_file.empty()) setup.poll = &own_poll;
  setup.bulletin = options.bulletin;
  HostSession session(options);
  if (const Status opened = session.Open(); !opened.ok()) {
    (void)session.Close(nullptr);
    Complain(opened.message());
    return platform::exit_code::kStartupFailed;
  }
  if (network) {
    // Quick local file work, before the caller sees anything: what it refuses is said as the
    // door's other notices are.
    network->Import(session.wiring().notices);
    setup.network = &network->DoorPart();
  }
  if (logon_file) {
    LoggedOnCaller caller;
    // A caller who leaves before logging on ends the call in order, as a lost carrier does.
    if (!LogOnCaller(*session.first_line(), SignalWakeFd(), HangupFlag(), kLogonIdleSeconds,
                     caller)) {
      session.LogCallBeforeDoor(kLeftBeforeLogon);
      (void)session.Close(nullptr);
      return platform::exit_code::kClosed;
    }
    // The door reads the caller from this file, so it has to be written before the machine starts.
    if (const Status written = logon_file->Write(caller); !written.ok()) {
      (void)session.Close(nullptr);
      Complain("--logon: " + written.message());
      return platform::exit_code::kRunTimeError;
    }
  }
  int exit_code = 0;
  std::string failure;
  // Lives outside the try block so that Close can still use the machine after an exception. It
  // stays null when the machine could not be built.
  std::unique_ptr<platform::Machine> machine;
  // A plain return from the door leaves exit code 0, and ProgramEnd brings the door's own. A
  // signal gives 128 plus its number, so signal 15 ends with 143.
  try {
    machine = std::make_unique<platform::Machine>(session.machine_config(), session.wiring());
    poll::RunDoorProgram(*machine, options.command_tail, options.drop_file, setup);
  } catch (const platform::ProgramEnd& end) {
    exit_code = end.exit_code;
  } catch (const Terminated& t) {
    exit_code = 128 + t.signal;
  } catch (const std::exception& e) {
    failure = e.what();
    exit_code = platform::exit_code::kEmulationFailed;
  } catch (...) {
    failure = "the emulation failed";
    exit_code = platform::exit_code::kEmulationFailed;
  }
  // Messages wait until the terminal is back, or the local screen would swallow them.
  const Status dumped = session.Close(machine.get());
  if (!failure.empty()) Complain(failure);
  // A failed dump is told but leaves the exit code as it was.
  if (!dumped.ok()) Complain(dumped.message());
  return exit_code;
}

}  // namespace

int Main(int argc, char** argv) {
  // Comes first because the system gives a newly opened file the lowest free number: with
  // descriptor 1 closed, a data file could become standard output.
  OpenClosedStandardDescriptors();
  // Skips the program's name, and gives an empty list when argc is 0.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const Result<ParsedCommandLine> parsed = ParseCommandLine(args, HostClock::LocalNow());
  if (!parsed.ok()) {
    Complain(parsed.message());
    return platform::exit_code::kStartupFailed;
  }
  // Hints are only advice, so the call goes on after them.
  for (const std::string& hint : parsed->hints)
    Complain(hint);
  const Options& options = parsed->options;
  switch (options.mode) {
    case Options::Mode::kHelp:
      WriteAll(STDOUT_FILENO, HelpText());
      return 0;
    case Options::Mode::kVersion:
      WriteAll(STDOUT_FILENO, kVersionText);
      return 0;
    case Options::Mode::kAttach:
      return RunAttach(options.attach_path);
    case Options::Mode::kResults: {
      poll::Poll own_poll;
      if (!LoadPoll(options.poll_file, own_poll)) return platform::exit_code::kStartupFailed;
      return RunResults(options.results_folder, options.results_json,
                        options.poll_file.empty() ? poll::DefaultPoll() : own_poll,
                        options.network_file);
    }
    case Options::Mode::kNetworkSync: {
      poll::Poll own_poll;
      if (!LoadPoll(options.poll_file, own_poll)) return platform::exit_code::kStartupFailed;
      return RunNetworkSync(options, options.poll_file.empty() ? poll::DefaultPoll() : own_poll);
    }
    case Options::Mode::kNetworkKey:
      return RunNetworkKey(options.network_key);
    case Options::Mode::kRun:
      break;
  }
  return RunDoor(options);
}

}  // namespace electa::host
