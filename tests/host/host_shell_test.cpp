/*
 * Runs real commands through HostShell and checks what they leave behind: the status, the order of
 * the two callbacks, the folder and the open descriptors. RunShell takes its shell from SHELL, and
 * setenv lasts for the whole process, so each test sets the variable anew instead of relying on
 * the user's shell or an earlier test.
 */
#include "host/host_shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "harness/scenario.h"

namespace electa::host {
namespace {

TEST(HostShell, RunsTheCommandBetweenGivingAndTakingTheTerminalAndReportsItsStatus) {
  setenv("SHELL", "/bin/sh", 1);
  std::string order;
  HostShell shell([&] { order += "give "; }, [&] { order += "take"; });
  EXPECT_EQ(shell.RunShell("exit 3"), 3);
  EXPECT_EQ(order, "give take");
  // $$ is the shell itself, so it dies by signal 15 and reports 128 plus the signal number, 143.
  EXPECT_EQ(shell.RunShell("kill -TERM $$"), 128 + 15);
  setenv("SHELL", "/no/such/shell", 1);
  EXPECT_EQ(shell.RunShell("exit 0"), 127);
}

TEST(HostShell, StartsInTheDoorsFolderOrWhereTheProgramWasStarted) {
  setenv("SHELL", "/bin/sh", 1);
  const testing::TempFolder door, other;
  char started[4096];
  ASSERT_NE(getcwd(started, sizeof started), nullptr);
  const struct {
    std::string folder;
    std::string expected;
  } cases[] = {
      {door.path(), door.path()},
      {"", started},
      {door.path() + "/gone", started},
  };
  for (const auto& c : cases) {
    HostShell shell(nullptr, nullptr, c.folder);
    // pwd -P prints the path with symbolic links resolved, so the expected one goes through
    // realpath as well.
    ASSERT_EQ(shell.RunShell("pwd -P > " + other.File("pwd")), 0) << c.folder;
    char expected[4096];
    ASSERT_NE(realpath(c.expected.c_str(), expected), nullptr);
    EXPECT_EQ(other.ReadFile("pwd"), std::string(expected) + "\n") << c.folder;
  }
}

TEST(HostShell, GetsOnlyStandardInputOutputAndErrorOfWhatTheDoorHolds) {
  // As a board leaves them: a caller's socket, a log, neither closed on exec. High numbers,
  // so that none is one the listing itself opens.
  int board[2];
  ASSERT_EQ(pipe(board), 0);
  // F_DUPFD gives the lowest free number at or above the one asked for, with close-on-exec clear.
  const int inherited[2] = {fcntl(board[0], F_DUPFD, 200), fcntl(board[1], F_DUPFD, 300)};
  close(board[0]);
  close(board[1]);
  ASSERT_GE(inherited[0], 200);
  ASSERT_GE(inherited[1], 300);
  const testing::TempFolder folder;
  setenv("SHELL", "/bin/sh", 1);
  HostShell shell(nullptr, nullptr);
  const std::string list = folder.File("fds");
  // The shell's own descriptors, as the kernel lists them.
  ASSERT_EQ(shell.RunShell("ls /proc/$$/fd > " + list), 0);
  const std::string listed = folder.ReadFile("fds");
  auto listed_fd = [&](int fd) {
    // The newlines make it a whole-line match; without them 2 would be found in 200.
    return ("\n" + listed).find("\n" + std::to_string(fd) + "\n") != std::string::npos;
  };
  for (int fd : {0, 1, 2})
    EXPECT_TRUE(listed_fd(fd)) << fd << ": " << listed;
  for (int fd : inherited)
    EXPECT_FALSE(listed_fd(fd)) << fd << " reached the shell: " << listed;
  for (int fd : inherited)
    close(fd);
}

}  // namespace
}  // namespace electa::host
