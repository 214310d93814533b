// The sysop's DOS shell is the host's: $SHELL (or /bin/sh) gets the terminal, interactive or
// with `-c` for a command, and the program waits until it ends. The shell gets standard
// input, output and error and nothing else the door holds or was handed by the board, and
// starts in the door's folder (--folder), as a DOS shell starts in the current folder.
#pragma once

#include <functional>
#include <string>

#include "platform/wiring.h"

namespace electa::host {

class HostShell : public platform::ShellRunner {
 public:
  // `give_terminal` runs before the shell starts (the local screen lets go of the terminal),
  // `take_terminal` after it ended (the screen is drawn again). `folder` is where the shell
  // starts; empty: the folder the program was started in.
  HostShell(std::function<void()> give_terminal, std::function<void()> take_terminal,
            std::string folder = {})
      : give_terminal_(std::move(give_terminal)),
        take_terminal_(std::move(take_terminal)),
        folder_(std::move(folder)) {}

  // The shell's exit status; 128 plus the signal that ended it; -1 when it could not start.
  int RunShell(const std::string& command) override;

 private:
  std::function<void()> give_terminal_;
  std::function<void()> take_terminal_;
  std::string folder_;
};

}  // namespace electa::host
