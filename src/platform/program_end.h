// The end of the DOS program: thrown by DOS's terminate service once the exit routines and
// the termination chain have run, and caught where the program was started.
#pragma once

namespace electa::platform {

struct ProgramEnd {
  int exit_code = 0;
};

// The program's exit codes, as a board or a script sees them.
namespace exit_code {
inline constexpr int kClosed = 0;           // the door closed in order
inline constexpr int kRunTimeError = 1;     // a run-time error ended the door
inline constexpr int kStartupFailed = 2;    // the door did not start: a set-up it cannot use
inline constexpr int kEmulationFailed = 3;  // the emulation itself failed
}  // namespace exit_code

}  // namespace electa::platform
