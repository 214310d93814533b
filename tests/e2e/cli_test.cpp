// The built program run as a process, on real pipes and a real pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/drop_file_kinds.h"
#include "e2e/child_process.h"
#include "harness/drop_file_fixtures.h"
#include "harness/scenario.h"
#include "host/line/link.h"

namespace {

// The door did not start: the set-up (here no configuration in the folder) cannot serve.
constexpr int kStartupFailed = 2;

using electa::testing::ExitCode;
using electa::testing::Finished;
using electa::testing::kPatienceMs;
using electa::testing::RunElecta;
using electa::testing::WaitForExit;

// What RunOnPty brings back. The two sets of modes are read from the pseudo-terminal itself,
// before the program starts and after it has ended, so a test can compare them. `code` is -1 when
// the program had to be killed.
struct OnPty {
  int code = -1;
  std::string output;  // what the terminal received
  termios before{}, after{};
};

// Runs electa with a pseudo-terminal as standard input, output and error, as at a console.
OnPty RunOnPty(std::vector<std::string> args) {
  OnPty r;
  int master = -1, slave = -1;
  winsize size{25, 80, 0, 0};
  EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  // Read before the fork, so the program has had no chance to change the modes yet.
  tcgetattr(slave, &r.before);
  // Start puts the slave on descriptors 0, 1 and 2, since none of them is named. This process
  // keeps its own copy of the slave open to read the modes at the end, so the program's exit is
  // learnt from waitpid and not from the terminal closing.
  const pid_t child = electa::testing::Start(
      {.args = std::move(args), .environment = {"TERM=xterm"}, .terminal = slave});
  // The terminal is read while the program runs, or a full pty would stop it.
  int status_code = -1;
  for (int waited = 0; waited < kPatienceMs; waited += 10) {
    pollfd p{master, POLLIN, 0};
    // Drains what has arrived until the terminal is quiet for 10 ms. That pause is also what paces
    // the outer loop, which counts 10 ms a round, so a round with much output takes longer than it
    // is counted for.
    while (poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      r.output.append(buffer, size_t(n));
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      status_code = ExitCode(status);
      break;
    }
  }
  // ExitCode gives no negative number, so -1 here can only mean that the loop ran out of time.
  // WaitForExit then allows its own span before it kills the program and returns -1.
  if (status_code < 0) status_code = WaitForExit(child);
  r.code = status_code;
  tcgetattr(slave, &r.after);
  close(master);
  close(slave);
  return r;
}

// Compares the four flag words and the two settings that govern reads in non-canonical mode, VMIN
// and VTIME. The line speed and the other control characters are not looked at.
void ExpectSameTerminalModes(const termios& before, const termios& after) {
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

// Part of the list is spelled out here and part comes from the program's own tables. A new link
// form, suffix or drop file kind is therefore demanded of the help at once, while any other new
// option has to be added to `names` by hand.
TEST(Cli, HelpListsEveryOption) {
  const Finished f = RunElecta({"--help"});
  EXPECT_EQ(f.code, 0);
  EXPECT_EQ(f.err, "");
  std::vector<std::string> names = {
      "--com=LINK", "--comN=LINK", "--uart=ADDR:IRQ=LINK", "--screen=tty|none",
      "--screen-dump=FILE", "--drive=X:DIR", "--mono", "--no-share", "--clock=", "--clock-rate=R",
      "--console=PATH", "--drop-file=PATH", "--folder=DIR", "--log=FILE", "--logon", "-h, --help",
      "-V, --version", "--attach PATH", "--results [FOLDER] [--json] [--poll=FILE]", "--poll=FILE",
      "--bulletin=FILE",
      // the door's own options besides the kinds'
      "IRQ=", "ADDR=&H", "PS2", "LOCKED:", "NETWORK", "electa(1)"};
  for (const electa::host::LinkForm& form : electa::host::LinkForms())
    names.emplace_back(form.form);
  // A suffix follows its link after a comma, as in `--com=stdio,utf8`, so it is sought with the
  // comma in front.
  for (const electa::host::LinkSuffix& suffix : electa::host::LinkSuffixes())
    names.push_back("," + std::string(suffix.name));
  for (const electa::door::DropFileKind& kind : electa::door::DropFileKinds()) {
    // A kind may have no option of its own. An empty name would be found in any text and check
    // nothing.
    if (!kind.option.empty()) names.emplace_back(kind.option);
  }
  for (const std::string& name : names)
    EXPECT_NE(f.out.find(name), std::string::npos) << name;
  // rfind with position 0 matches only at the very start of the text.
  EXPECT_EQ(f.out.rfind("Usage: electa ", 0), 0u) << "the usage line first";
  const size_t examples = f.out.find("Examples:\n");
  ASSERT_NE(examples, std::string::npos);
  EXPECT_NE(f.out.find("\n  electa ", examples), std::string::npos);
}

TEST(Cli, Version) {
  const Finished f = RunElecta({"--version"});
  EXPECT_EQ(f.code, 0);
  // Takes the first line with its newline. If there were no newline, npos + 1 would wrap to 0, the
  // substring would be empty and the comparison would fail.
  EXPECT_EQ(f.out.substr(0, f.out.find('\n') + 1), "electa " ELECTA_VERSION "\n");
  EXPECT_NE(f.out.find("\nLicence: "), std::string::npos) << f.out;
}

// Standard error is compared whole, so a second line or a changed word fails the case. Empty
// standard output shows that the caller's side got nothing before the refusal.
TEST(Cli, WrongMachineOptionsEndWithAMessageAndCode2) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The first message is asked of ParseLink, the others are spelled out. Descriptor 97 is sure to
  // be closed because Start closes what a Launch does not name, and `--screen=tty` fails because
  // RunElecta uses pipes. `--clock-r` fits only `--clock-rate`, whereas `--c` fits eight options
  // and is refused with their list. The tcp case relies on nothing listening on port 1 of this
  // machine.
  const std::vector<Case> cases = {
      {{"--com=bogus", "x"},
       "electa: --com=bogus: " + electa::host::ParseLink("bogus").message() + "\n"},
      {{"--frobnicate", "x"}, "electa: --frobnicate: unknown option (see electa --help)\n"},
      {{"--com1=tcp:127.0.0.1:1", "x"},
       "electa: --com1=tcp:127.0.0.1:1: cannot connect to 127.0.0.1:1: Connection refused\n"},
      {{"--com=/nonexistent/ttyS9", "x"},
       "electa: --com=/nonexistent/ttyS9: cannot open /nonexistent/ttyS9: No such file or "
       "directory\n"},
      {{"--com2=fd:97", "x"}, "electa: --com2=fd:97: descriptor 97 is not open\n"},
      {{"--screen=tty", "x"},
       "electa: --screen=tty: standard input and output are not a terminal\n"},
      // The forms getopt_long takes, with the option named in full.
      {{"--com", "fd:97", "x"}, "electa: --com=fd:97: descriptor 97 is not open\n"},
      {{"--clock-r", "0", "x"}, "electa: --clock-rate=0: the rate is a number from 0.01 to 1000\n"},
      // A value the run finds no good names its option as the run reads it.
      {{"--po=/nonexistent/club.poll", "x"},
       "electa: --poll=/nonexistent/club.poll: No such file or directory\n"},
      {{"--results", "--po", "/nonexistent/club.poll"},
       "electa: --poll=/nonexistent/club.poll: No such file or directory\n"},
      {{"--c", "x"},
       "electa: --c: ambiguous option (--com, --com1, --com2, --com3, --com4, --clock, "
       "--clock-rate, --console)\n"},
  };
  for (const Case& c : cases) {
    const Finished f = RunElecta(c.args);
    EXPECT_EQ(f.code, 2) << c.args[0];
    EXPECT_EQ(f.err, c.message);
    EXPECT_EQ(f.out, "") << "the door must not start";
  }
}

TEST(Cli, AStdioDoorRunsOnPipesAndLeavesItsScreenDump) {
  const electa::testing::TempFolder folder;
  const std::string dump = folder.File("screen.bin");
  const Finished f = RunElecta({"--com=stdio", "--screen-dump=" + dump, "ELECTA.CFG"});
  EXPECT_EQ(f.code, kStartupFailed) << f.err;
  struct stat st {};
  ASSERT_EQ(stat(dump.c_str(), &st), 0);
  // A whole screen of 25 rows by 80 columns, two bytes a cell: 25 * 80 * 2 = 4000. The dump is
  // there in full even though the door could not serve.
  EXPECT_EQ(st.st_size, 4000);
}

TEST(Cli, AtAConsoleTheLocalScreenTakesTheTerminalAndGivesItBack) {
  const OnPty r = RunOnPty({"ELECTA.CFG", "LOCAL"});
  EXPECT_EQ(r.code, kStartupFailed) << r.output;
  // xterm's own screen, entered and left.
  EXPECT_NE(r.output.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(r.output.find("\x1b[?1049l"), std::string::npos);
  ExpectSameTerminalModes(r.before, r.after);
}

// What the sysop is told at a terminal comes once the door's screen has gone, where it stays:
// the hint about the port, then the door's own message.
TEST(Cli, AtAConsoleTheHintsComeAfterTheLocalScreen) {
  const electa::testing::TempFolder folder;
  folder.WriteFile("DOOR.SYS", electa::testing::DoorSysFor());
  // The first line of the configuration is the drop file, here with its full path. No `--com` is
  // given for the port it names, which is what brings on both messages.
  folder.WriteFile("ELECTA.CFG", folder.File("DOOR.SYS") + "\r\nTest BBS\r\nSam\r\nSysop\r\n");
  const OnPty r = RunOnPty({"--folder=" + folder.path(), folder.File("ELECTA.CFG")});
  EXPECT_EQ(r.code, kStartupFailed) << r.output;
  const size_t screen_left = r.output.find("\x1b[?1049l");
  ASSERT_NE(screen_left, std::string::npos) << r.output;
  const size_t hint = r.output.find("electa: the drop file puts the caller on COM1");
  const size_t message = r.output.find("electa: Error -9 opening comm port");
  // npos is the largest size_t, so a missing hint would pass this comparison. The check for npos
  // after it is what catches that, and the same goes for the message below.
  EXPECT_GT(hint, screen_left) << r.output;
  EXPECT_NE(hint, std::string::npos);
  EXPECT_GT(message, hint) << r.output;
  EXPECT_NE(message, std::string::npos);
}

// With `--com=stdio` the terminal is the caller's line and not the sysop's screen, so the
// alternate screen must not be entered. The modes must come back as they were all the same.
TEST(Cli, AStdioDoorOnATerminalPutsItsModesBack) {
  const OnPty r = RunOnPty({"--com=stdio", "ELECTA.CFG"});
  EXPECT_EQ(r.code, kStartupFailed) << r.output;
  EXPECT_EQ(r.output.find("\x1b[?1049h"), std::string::npos)
      << "no local screen on the caller's line";
  ExpectSameTerminalModes(r.before, r.after);
}

}  // namespace
