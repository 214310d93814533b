// What the tests that start the built program share: its argument vector, a start at a
// terminal, and a child's end as an exit code.
#pragma once

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace electa::testing {

// The vector execv() takes: the built program, `args`, and the null that ends it. It points
// into `args`, which must outlive it.
inline std::vector<char*> ElectaArgv(std::vector<std::string>& args) {
  static std::string binary = ELECTA_BINARY;
  std::vector<char*> argv{binary.data()};
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Starts the built program as at a console: a pseudo-terminal's `slave` is its controlling
// terminal and its standard input, output and error, and TERM says xterm. Both ends stay
// open here.
inline pid_t StartOnTerminal(std::vector<std::string> args, int master, int slave) {
  std::vector<char*> argv = ElectaArgv(args);
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd)
      dup2(slave, fd);
    close(master);
    close(slave);
    setenv("TERM", "xterm", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// The exit code in a wait status, or 128 + the signal that ended the child.
inline int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace electa::testing
