// Signals to the process. A hang-up or termination signal (SIGHUP, SIGTERM, SIGINT, SIGQUIT,
// SIGUSR1, SIGUSR2, SIGALRM) is a lost carrier on every port, so the door closes in order and
// writes its drop file back; the idle wait ends at once when one arrives. A program with no
// line to lose ends at the next wait, as does one that gets a second such signal; a third
// ends it from the handler, after the terminal has been put back. Every other signal that
// ends a program (a file-size limit's among them) puts the terminal back and removes the
// console's socket and any scratch file of a tally or bulletin being written first. A stop
// (SIGTSTP) gives the terminal back to the shell in the state it was found in, and the run
// takes it again when it goes on. Broken pipes are not fatal. Signals are process-wide, so
// this state is too.
#pragma once

#include <csignal>
#include <string_view>

namespace electa::host {

// Thrown out of the idle wait when a signal ends the run.
struct Terminated {
  int signal = 0;
};

void InstallSignalHandlers();

// Readable after any handled signal until DrainSignalWake(); -1 before installation.
int SignalWakeFd();
void DrainSignalWake();

// Hang-up and termination signals received so far, and the last of them.
int HangupSignals();
int LastHangupSignal();
// Non-zero once a hang-up arrived: what line sides check for carrier.
const volatile sig_atomic_t* HangupFlag();

// The terminal window changed size since the last call.
bool TakeWindowResize();
// The program went on after a stop since the last call: the screen needs drawing afresh.
bool TakeContinued();

// Bytes a handler writes to standard output when it must end or stop the program itself,
// to put the terminal's screen back (the curses end sequence), and those it writes when
// the program goes on after a stop (the curses start sequence).
void SetEmergencyTerminalText(std::string_view text, std::string_view resume = {});
// A file the handler removes when it must end the program itself (the console's socket);
// empty for none.
void SetEmergencyRemovePath(std::string_view path);
// A folder of the call's own the handler empties and removes when it must end the program
// itself (--logon's): open as `folder`, named `name` in the open folder `parent`; -1 for none.
void SetEmergencyRemoveFolder(int parent, std::string_view name, int folder);

// While a child has the terminal, the keys that signal (Ctrl-C, Ctrl-\) are meant for it.
class InterruptsToChild {
 public:
  InterruptsToChild();
  ~InterruptsToChild();
  InterruptsToChild(const InterruptsToChild&) = delete;
  InterruptsToChild& operator=(const InterruptsToChild&) = delete;

 private:
  struct sigaction saved_int_ {
  }, saved_quit_{};
};

// Resets what a child must not inherit: ignored and handled signals, the blocked mask.
void ResetSignalsForChild();

}  // namespace electa::host
