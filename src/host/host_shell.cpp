#include "host/host_shell.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/signals.h"
#include "host/standard_fds.h"

namespace electa::host {

int HostShell::RunShell(const std::string& command) {
  const char* env_shell = std::getenv("SHELL");
  const std::string shell = env_shell && *env_shell ? env_shell : "/bin/sh";
  if (give_terminal_) give_terminal_();
  int status = -1;
  {
    // As system() does: Ctrl-C in the shell is the shell's business, not a hang-up.
    InterruptsToChild interrupts;
    const pid_t child = fork();
    if (child == 0) {
      ResetSignalsForChild();
      CloseDescriptorsForChild();
      if (!folder_.empty() && chdir(folder_.c_str()) != 0) {
        // The folder was there at start-up; should it have gone since, the shell starts where
        // the program did rather than not at all.
      }
      if (command.empty()) {
        execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
      } else {
        execl(shell.c_str(), shell.c_str(), "-c", command.c_str(), static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    if (child > 0) {
      int wstatus = 0;
      pid_t r;
      do {
        r = waitpid(child, &wstatus, 0);
      } while (r < 0 && errno == EINTR);
      if (r == child) {
        status = WIFEXITED(wstatus)     ? WEXITSTATUS(wstatus)
                 : WIFSIGNALED(wstatus) ? 128 + WTERMSIG(wstatus)
                                        : -1;
      }
    }
  }
  if (take_terminal_) take_terminal_();
  return status;
}

}  // namespace electa::host
