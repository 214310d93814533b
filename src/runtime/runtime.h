// The runtime of one run of the program: what the language's runtime kept for it from start
// to end. The file channels, the console, the command tail as DOS passed it, and the exit
// routines that run at the program's end.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/file_channels.h"

namespace electa::platform {
class Machine;
}

namespace electa::runtime {

class RunTimeError;

class Runtime {
 public:
  using ExitRoutine = std::function<void()>;

  Runtime(platform::Machine& machine, std::string command_tail);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  platform::Machine& machine() { return machine_; }
  FileChannels& files() { return files_; }
  Console& console() { return console_; }

  // The command tail as DOS passes it (blanks and case as typed).
  const std::string& CommandTail() const { return command_tail_; }

  // A routine to run at the program's end, before the files are closed.
  void OnExit(ExitRoutine routine);

  // Ends the program: runs the exit routines, the last registered first and each only once,
  // also when one of them ends the program itself; closes every file channel; then asks DOS
  // to terminate with the exit code, which unwinds to where the program was started as
  // platform::ProgramEnd.
  [[noreturn]] void End(int exit_code);

  // The report of a run-time error that the program did not catch, on its own line of the
  // console ("Run-time error 62: Input past end of file"), then the end with exit code 1.
  [[noreturn]] void ReportAndEnd(const RunTimeError& error);

 private:
  platform::Machine& machine_;
  std::string command_tail_;
  FileChannels files_;
  Console console_;
  std::vector<ExitRoutine> exit_routines_;
};

}  // namespace electa::runtime
