#include "host/command_line/main.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "host/command_line/door_files.h"
#include "host/command_line/options.h"
#include "host/command_line/results_report.h"
#include "host/console/stderr_console.h"
#include "host/console_socket/console_attach.h"
#include "host/host_clock.h"
#include "host/host_session.h"
#include "host/signals.h"
#include "host/standard_fds.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "poll/program.h"

namespace electa::host {
namespace {

constexpr int kExitBadOption = platform::exit_code::kStartupFailed;
constexpr int kExitFailure = platform::exit_code::kEmulationFailed;

int RunDoor(Options options) {
  if (std::string error = PrepareDoorFiles(options); !error.empty()) {
    Complain(error);
    return kExitBadOption;
  }
  HostSession session(options);
  if (std::string error = session.Open(); !error.empty()) {
    session.Close(nullptr);
    Complain(error);
    return kExitBadOption;
  }
  int exit_code = 0;
  std::string failure;
  std::unique_ptr<platform::Machine> machine;
  try {
    machine = std::make_unique<platform::Machine>(session.machine_config(), session.wiring());
    poll::RunDoorProgram(*machine, options.command_tail, options.drop_file);
  } catch (const platform::ProgramEnd& end) {
    exit_code = end.exit_code;
  } catch (const Terminated& t) {
    exit_code = 128 + t.signal;
  } catch (const std::exception& e) {
    failure = e.what();
    exit_code = kExitFailure;
  } catch (...) {
    failure = "the emulation failed";
    exit_code = kExitFailure;
  }
  // Messages wait until the terminal is back, or the local screen would swallow them.
  const std::string dump_error = session.Close(machine.get());
  if (!failure.empty()) Complain(failure);
  if (!dump_error.empty()) Complain(dump_error);
  return exit_code;
}

}  // namespace

int Main(int argc, char** argv) {
  OpenClosedStandardDescriptors();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ParsedCommandLine parsed = ParseCommandLine(args, HostClock::LocalNow());
  if (!parsed.error.empty()) {
    Complain(parsed.error);
    return kExitBadOption;
  }
  for (const std::string& hint : parsed.hints)
    WriteAll(STDERR_FILENO, hint + "\n");
  const Options& options = parsed.options;
  switch (options.mode) {
    case Options::Mode::kHelp:
      WriteAll(STDOUT_FILENO, HelpText());
      return 0;
    case Options::Mode::kVersion:
      WriteAll(STDOUT_FILENO, kVersionText);
      return 0;
    case Options::Mode::kAttach:
      return RunAttach(options.attach_path);
    case Options::Mode::kResults:
      return RunResults(options.results_folder, options.results_json);
    case Options::Mode::kRun:
      break;
  }
  return RunDoor(options);
}

}  // namespace electa::host
