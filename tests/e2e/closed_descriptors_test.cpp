// The built program started as a careless board's daemon may start it: with standard input,
// output or error closed. Whatever the door opens first must not take their places, or its
// own output comes back to it as a caller's keys and votes for a caller who typed nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "harness/drop_file_fixtures.h"
#include "harness/scenario.h"

namespace {

using electa::testing::Launch;
using electa::testing::Start;
using electa::testing::TempFolder;

constexpr int kPatienceMs = 20'000;
const char kTally[] = " 3\r\n 1\r\n 0\r\n 0\r\n";

struct Finished {
  int code = -1;
  std::string err;  // what reached standard error, when it was open
};

// Runs electa in `folder` with the descriptors in `closed` closed and the others on pipes
// that nobody writes to: a caller who types nothing.
Finished RunWithClosed(const TempFolder& folder, const std::set<int>& closed,
                       std::vector<std::string> args) {
  int in[2], out[2], err[2];
  EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
  Launch launch{.args = std::move(args), .folder = folder.path()};
  const int mine[3] = {in[0], out[1], err[1]};
  for (int fd = 0; fd < 3; ++fd)
    launch.descriptors.push_back({fd, closed.count(fd) ? -1 : mine[fd]});
  const pid_t child = Start(launch);
  for (int fd : {in[0], out[1], err[1]})
    close(fd);
  Finished f;
  // The caller's end stays open and silent until the door has ended.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  for (int open_count = 2; open_count > 0 && poll(fds, 2, kPatienceMs) > 0;) {
    for (pollfd& p : fds) {
      if (p.fd < 0 || !p.revents) continue;
      char buffer[4096];
      const ssize_t n = read(p.fd, buffer, sizeof buffer);
      if (n > 0 && p.fd == err[0]) f.err.append(buffer, size_t(n));
      if (n <= 0) {
        close(p.fd);
        p.fd = -1;
        --open_count;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  // A pipe closed at the start ends before the door does.
  int status = 0;
  pid_t done = 0;
  for (int waited = 0; (done = waitpid(child, &status, WNOHANG)) == 0 && waited < kPatienceMs;
       waited += 10)
    usleep(10'000);
  if (done != child) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "the door was still running";
  }
  f.code = electa::testing::ExitCode(status);
  close(in[1]);
  return f;
}

TEST(ClosedDescriptors, ALineSideOnAClosedStandardDescriptorIsRefusedAndNothingIsCounted) {
  struct Case {
    const char* name;
    std::set<int> closed;
    const char* link;
    const char* message;  // null where standard error is closed; {folder} is the folder
  };
  const Case cases[] = {
      {"input", {0}, "--com=stdio", "electa: --com=stdio: standard input is not open\n"},
      {"output", {1}, "--com=stdio", "electa: --com=stdio: standard output is not open\n"},
      {"input and output",
       {0, 1},
       "--com=stdio,utf8",
       "electa: --com=stdio,utf8: standard input is not open\n"},
      {"descriptor 0", {0}, "--com2=fd:0", "electa: --com2=fd:0: descriptor 0 is not open\n"},
      {"a DOOR32.SYS handle",
       {0},
       "--drop-file=DOOR32.SYS",
       "electa: {folder}/DOOR32.SYS line 2: descriptor 0 is not open\n"},
      {"error", {2}, "--com=fd:2", nullptr},
      {"all three", {0, 1, 2}, "--com=stdio", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.WriteFile("ELECTA.CFG", "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
    folder.WriteFile("DOOR.SYS", electa::testing::DoorSysFor());
    folder.WriteFile("ELECTA.DAT", kTally);
    // A board's DOOR32.SYS: a telnet caller on descriptor 0.
    folder.WriteFile(
        "DOOR32.SYS",
        "2\r\n0\r\n38400\r\nTest BBS 1.0\r\n42\r\nJane Doe\r\nJD\r\n50\r\n30\r\n1\r\n2\r\n");
    const Finished f = RunWithClosed(folder, c.closed, {c.link, "--screen=none", "ELECTA.CFG"});
    EXPECT_EQ(f.code, 2) << f.err;
    if (c.message) {
      std::string message = c.message;
      if (const size_t at = message.find("{folder}"); at != std::string::npos)
        message.replace(at, 8, folder.path());
      EXPECT_EQ(f.err, message);
    }
    EXPECT_EQ(folder.ReadFile("ELECTA.DAT"), kTally) << "a vote was counted";
    EXPECT_EQ(folder.Entries(),
              (std::vector<std::string>{"DOOR.SYS", "DOOR32.SYS", "ELECTA.CFG", "ELECTA.DAT"}));
  }
}

}  // namespace
