// What the tests that start the built program share: one way to start it (its arguments,
// folder, environment and descriptors), a child's end as an exit code, and a whole run on
// pipes.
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
#include <functional>
#include <map>
#include <string>
#include <utility>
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

// How a test starts the program, as a board, a super-server or a sysop would.
struct Launch {
  std::vector<std::string> args;         // after the program's own name
  std::string folder;                    // its working folder; empty: the test's
  std::vector<std::string> environment;  // NAME=VALUE settings added to the test's own
  // Its descriptors: {its number, the test's descriptor to hand on there}, or -1 to leave
  // that number closed. Standard input, output and error that are not named are /dev/null
  // (the terminal's, below); no other descriptor of the test's reaches the program, as a
  // board hands a door only what it means to.
  std::vector<std::pair<int, int>> descriptors;
  // A pseudo-terminal's slave: the controlling terminal of a session of the program's own,
  // and its standard input, output and error where they are not named.
  int terminal = -1;
  // Run in the child once its descriptors are in place, before it enters the folder (another
  // user, a limit, a process group).
  std::function<void()> before_exec;
  // What is run: the built program, or a starter given its path among `args`.
  std::string program = ELECTA_BINARY;
};

// Starts `launch` as a child; its process id, or -1 when no child could be made.
inline pid_t Start(const Launch& launch) {
  std::vector<std::string> strings = launch.args;
  std::string program = launch.program;
  std::vector<char*> argv{program.data()};
  for (std::string& s : strings)
    argv.push_back(s.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child != 0) return child;
  if (launch.terminal >= 0) {
    setsid();
    ioctl(launch.terminal, TIOCSCTTY, 0);
  }
  const int null_fd = open("/dev/null", O_RDWR);
  std::map<int, int> plan;  // the program's descriptor -> the one it is made from
  for (int fd = 0; fd < 3; ++fd)
    plan[fd] = launch.terminal >= 0 ? launch.terminal : null_fd;
  for (const auto& [target, ours] : launch.descriptors)
    plan[target] = ours;
  // Each source moves out of the way first, so no target overwrites one still to be given.
  constexpr int kAboveTargets = 100;
  for (auto& [target, source] : plan) {
    if (source >= 0) source = fcntl(source, F_DUPFD_CLOEXEC, kAboveTargets);
  }
  int next = 0;
  for (const auto& [target, source] : plan) {
    if (target > next) close_range(unsigned(next), unsigned(target - 1), 0);
    if (source >= 0) {
      dup2(source, target);  // without close-on-exec, as a board hands it on
    } else {
      close(target);
    }
    next = target + 1;
  }
  close_range(unsigned(next), ~0U, 0);
  if (launch.before_exec) launch.before_exec();
  if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0) _exit(126);
  for (const std::string& setting : launch.environment) {
    const size_t equals = setting.find('=');
    setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
  }
  execv(argv[0], argv.data());
  _exit(127);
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

// Runs `launch` with standard output and error on pipes and `input` on standard input,
// then its end.
inline Finished Run(Launch launch, const std::string& input = "") {
  int in[2], out[2], err[2];
  EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
  launch.descriptors.insert(launch.descriptors.begin(), {{0, in[0]}, {1, out[1]}, {2, err[1]}});
  const pid_t child = Start(launch);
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

// Runs electa on pipes, in `folder` when one is given: `input` on standard input, then its
// end.
inline Finished RunElecta(std::vector<std::string> args, const std::string& input = "",
                          const std::string& folder = "") {
  return Run({.args = std::move(args), .folder = folder}, input);
}

}  // namespace electa::testing
