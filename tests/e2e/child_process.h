// What the tests that start the built program share: its argument vector, a start at a
// terminal, a child's end as an exit code, and a whole run on pipes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace electa::testing {

// Runs a shell command line; its exit status, and what it printed on standard output.
inline int Shell(const std::string& command, std::string& out) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

// Starts the built program with standard input and output on /dev/null and standard error
// on `err_fd`, in `folder` when one is given.
inline pid_t StartQuietly(std::vector<std::string> args, int err_fd,
                          const std::string& folder = "") {
  std::vector<char*> argv = ElectaArgv(args);
  const pid_t child = fork();
  if (child == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(err_fd, 2);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// The exit code in a wait status, or 128 + the signal that ended the child.
inline int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Finished {
  int code = -1;
  std::string out, err;
};

// A run gets this long before it counts as hung.
constexpr int kPatienceMs = 30'000;

inline int WaitForExit(pid_t child) {
  int status = 0;
  for (int waited = 0; waited < kPatienceMs; waited += 10) {
    if (waitpid(child, &status, WNOHANG) == child) return ExitCode(status);
    usleep(10'000);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

// Runs electa on pipes, in `folder` when one is given: `input` on standard input, then its
// end.
inline Finished RunElecta(std::vector<std::string> args, const std::string& input = "",
                          const std::string& folder = "") {
  int in[2], out[2], err[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  std::vector<char*> argv = ElectaArgv(args);
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      close(fd);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (!input.empty()) {
    EXPECT_EQ(write(in[1], input.data(), input.size()), ssize_t(input.size()));
  }
  close(in[1]);
  Finished f;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&f.out, &f.err};
  int open_count = 2;
  while (open_count > 0 && poll(fds, 2, kPatienceMs) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, size_t(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  f.code = WaitForExit(child);
  return f;
}

}  // namespace electa::testing
