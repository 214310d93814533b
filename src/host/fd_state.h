// The state of a descriptor the program changes for a run (its status flags, and the
// terminal settings when it is a terminal), saved so it is put back however the run ends:
// on destruction, and from a signal handler through RestoreAllFdStates() if the program
// must end at once.
#pragma once

#include <termios.h>

namespace electa::host {

class SavedFdState {
 public:
  explicit SavedFdState(int fd);
  ~SavedFdState();
  SavedFdState(const SavedFdState&) = delete;
  SavedFdState& operator=(const SavedFdState&) = delete;

  void SetNonBlocking();
  // No echo, no line editing, no signal keys, no output processing, 8-bit characters.
  void SetRaw();
  void Restore();

  int fd() const { return fd_; }
  bool is_terminal() const { return is_terminal_; }

 private:
  int fd_;
  int slot_;  // in the table the signal handler restores from
  int flags_ = -1;
  bool is_terminal_ = false;
  termios terminal_{};
};

// Puts back every saved descriptor state. Safe in a signal handler.
void RestoreAllFdStates();
// Around a stop of the program (SIGTSTP): notes the state each saved descriptor has in the
// run and puts back the one it was found in, for the shell; then gives the run its states
// again. Safe in a signal handler.
void SuspendAllFdStates();
void ResumeAllFdStates();

}  // namespace electa::host
