// Signals to the built program at the ballot, as a board, a supervisor or a sysop's shell
// sends them. The door runs as a shell's foreground job would: in a process group of its own
// on a pseudo-terminal, its caller on standard input and output (--com=stdio), serving its
// console on a socket. Whatever the signal, the terminal ends as it was found and the socket
// goes; a hang-up of any kind closes the door in order, and a stop gives the terminal back
// until the door goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "harness/drop_file_fixtures.h"
#include "harness/poll_texts.h"
#include "harness/scenario.h"

namespace {

namespace poll = electa::poll;
using electa::testing::Shown;

using electa::testing::TempFolder;

constexpr auto kPatience = std::chrono::seconds(20);
const char kTally[] = " 3\r\n 1\r\n 0\r\n 0\r\n";
constexpr const char* kPrompt = poll::kBallotPrompt;

// The door as a shell's job on a terminal: a session leader standing for the shell, which
// waits for it, and the door in a process group of its own in the terminal's foreground.
class DoorJob {
 public:
  DoorJob(const TempFolder& folder, std::vector<std::string> args) : folder_(folder) {
    winsize size{25, 80, 0, 0};
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    tcgetattr(slave_, &before_);
    int report[2];
    EXPECT_EQ(pipe2(report, O_CLOEXEC), 0);
    const std::string err = folder.File("stderr.txt");
    shell_ = fork();
    if (shell_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      const pid_t door =
          electa::testing::Start({.args = std::move(args),
                                  .folder = folder.path(),
                                  .environment = {"TERM=xterm"},
                                  .descriptors = {{0, slave_}, {1, slave_}, {2, err_fd}},
                                  .before_exec = [] {
                                    setpgid(0, 0);
                                    signal(SIGTTOU, SIG_IGN);
                                    tcsetpgrp(0, getpid());
                                    signal(SIGTTOU, SIG_DFL);
                                    const rlimit no_core{0, 0};
                                    setrlimit(RLIMIT_CORE, &no_core);
                                  }});
      setpgid(door, door);
      if (write(report[1], &door, sizeof door) != sizeof door) _exit(125);
      int status = 0;
      while (waitpid(door, &status, WUNTRACED) == door && WIFSTOPPED(status)) {
      }
      _exit(electa::testing::ExitCode(status));
    }
    close(report[1]);
    EXPECT_EQ(read(report[0], &door_, sizeof door_), ssize_t(sizeof door_));
    close(report[0]);
  }

  ~DoorJob() {
    if (code_ < 0 && door_ > 0) {
      kill(door_, SIGKILL);
      Wait();
    }
    close(master_);
    close(slave_);
  }

  // Reads what the door sends until `text` arrives after what was waited for last.
  bool WaitFor(const std::string& text) {
    return Within([&] {
      const size_t at = seen_.find(text, looked_at_);
      if (at == std::string::npos) return false;
      looked_at_ = at + text.size();
      return true;
    });
  }
  bool Within(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      Pump(10);
    }
    return true;
  }
  void Type(const std::string& keys) {
    EXPECT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
  }
  void Signal(int sig) { kill(door_, sig); }

  // The door's exit code (128 + the signal that ended it), or -1.
  int Wait() {
    if (code_ >= 0) return code_;
    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (waitpid(shell_, &status, WNOHANG) != shell_) {
      if (std::chrono::steady_clock::now() > give_up) {
        kill(door_, SIGKILL);
        waitpid(shell_, &status, 0);
        return -1;
      }
      Pump(10);
    }
    code_ = electa::testing::ExitCode(status);
    return code_;
  }

  // The door's state letter in /proc: T while it is stopped.
  char State() const {
    std::ifstream stat("/proc/" + std::to_string(door_) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    const size_t paren = all.rfind(')');
    return paren == std::string::npos || paren + 2 >= all.size() ? '?' : all[paren + 2];
  }

  termios Modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  const termios& before() const { return before_; }
  std::string err() const { return folder_.ReadFile("stderr.txt"); }

 private:
  void Pump(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN)) return;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) seen_.append(buffer, size_t(n));
  }

  const TempFolder& folder_;
  int master_ = -1, slave_ = -1;
  pid_t shell_ = -1, door_ = -1;
  int code_ = -1;
  termios before_{};
  std::string seen_;
  size_t looked_at_ = 0;
};

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

bool Raw(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

// The door's folder for one call: an hour-old drop file, so a rewrite shows, and a tally.
class BallotFolder {
 public:
  BallotFolder() {
    folder.WriteFile("ELECTA.CFG", "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
    folder.WriteFile("DOOR.SYS", electa::testing::DoorSysFor());
    folder.WriteFile("ELECTA.DAT", kTally);
    const timeval hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    utimes(folder.File("DOOR.SYS").c_str(), hour_ago);
  }
  bool DropFileRewritten() const {
    struct stat st {};
    return stat(folder.File("DOOR.SYS").c_str(), &st) == 0 && st.st_mtime > time(nullptr) - 600;
  }
  bool SocketGone() const {
    struct stat st {};
    return lstat(socket().c_str(), &st) != 0;
  }
  std::string socket() const { return folder.File("door.sock"); }
  // A file of the folder in whatever case the door named it.
  bool Has(const std::string& name) const {
    for (const std::string& entry : folder.Entries()) {
      if (strcasecmp(entry.c_str(), name.c_str()) == 0) return true;
    }
    return false;
  }
  std::vector<std::string> Args() const {
    return {"--com=stdio", "--console=" + socket(), "ELECTA.CFG"};
  }

  TempFolder folder;
};

// Starts the door and brings its caller to the ballot.
void ToTheBallot(DoorJob& door, const BallotFolder& folder) {
  ASSERT_TRUE(door.WaitFor("ANY KEY")) << door.err();
  door.Type(" ");
  ASSERT_TRUE(door.WaitFor(kPrompt)) << door.err();
  EXPECT_TRUE(Raw(door.Modes())) << "the caller's terminal is raw while the door runs";
  struct stat st {};
  ASSERT_EQ(lstat(folder.socket().c_str(), &st), 0);
}

struct SignalCase {
  const char* name;
  int signal;
};
void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name;
}
std::string CaseName(const ::testing::TestParamInfo<SignalCase>& info) {
  return info.param.name;
}

class HangUpSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(HangUpSignal, AtTheBallotClosesTheDoorInOrder) {
  BallotFolder folder;
  DoorJob door(folder.folder, folder.Args());
  ToTheBallot(door, folder);
  door.Signal(GetParam().signal);
  EXPECT_EQ(door.Wait(), 0) << door.err();
  EXPECT_TRUE(folder.DropFileRewritten());
  EXPECT_EQ(folder.folder.ReadFile("ELECTA.DAT"), kTally);
  EXPECT_FALSE(folder.Has("ELECTA.USR")) << "a voter was listed";
  EXPECT_TRUE(SameModes(door.Modes(), door.before())) << "the terminal was not put back";
  EXPECT_TRUE(folder.SocketGone());
}

INSTANTIATE_TEST_SUITE_P(Signals, HangUpSignal,
                         ::testing::Values(SignalCase{"Hup", SIGHUP}, SignalCase{"Term", SIGTERM},
                                           SignalCase{"Int", SIGINT}, SignalCase{"Quit", SIGQUIT},
                                           SignalCase{"Usr1", SIGUSR1}, SignalCase{"Usr2", SIGUSR2},
                                           SignalCase{"Alrm", SIGALRM}),
                         CaseName);

class EndingSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignal, AtTheBallotPutsTheTerminalBackAndRemovesTheSocket) {
  BallotFolder folder;
  DoorJob door(folder.folder, folder.Args());
  ToTheBallot(door, folder);
  door.Signal(GetParam().signal);
  EXPECT_EQ(door.Wait(), 128 + GetParam().signal) << door.err();
  EXPECT_EQ(folder.folder.ReadFile("ELECTA.DAT"), kTally);
  EXPECT_TRUE(SameModes(door.Modes(), door.before())) << "the terminal was not put back";
  EXPECT_TRUE(folder.SocketGone());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SignalCase{"Abrt", SIGABRT}, SignalCase{"Xcpu", SIGXCPU},
                                           SignalCase{"Sys", SIGSYS}, SignalCase{"Pwr", SIGPWR},
                                           SignalCase{"RealTime", SIGRTMIN + 2}),
                         CaseName);

TEST(StopSignal, AtTheBallotGivesTheTerminalBackUntilTheDoorGoesOn) {
  BallotFolder folder;
  DoorJob door(folder.folder, folder.Args());
  ToTheBallot(door, folder);
  door.Signal(SIGTSTP);
  ASSERT_TRUE(door.Within([&] { return door.State() == 'T'; })) << "the door did not stop";
  EXPECT_TRUE(SameModes(door.Modes(), door.before())) << "stopped with the terminal raw";
  door.Signal(SIGCONT);
  ASSERT_TRUE(door.Within([&] { return Raw(door.Modes()); })) << "not raw again";
  door.Type("2\r");
  ASSERT_TRUE(door.WaitFor(Shown(poll::kThanks))) << door.err();
  EXPECT_EQ(door.Wait(), 0) << door.err();
  EXPECT_EQ(folder.folder.ReadFile("ELECTA.DAT"), " 3\r\n 2\r\n 0\r\n 0\r\n");
  EXPECT_TRUE(SameModes(door.Modes(), door.before()));
  EXPECT_TRUE(folder.SocketGone());
}

TEST(StopSignal, TheLocalScreenLeavesTheTerminalForTheStopAndComesBackDrawn) {
  BallotFolder folder;
  DoorJob door(folder.folder, {"ELECTA.CFG", "LOCAL"});
  // xterm's own screen, entered, and the door's first question drawn on it.
  ASSERT_TRUE(door.WaitFor("\x1b[?1049h")) << door.err();
  ASSERT_TRUE(door.WaitFor("full complete name?")) << door.err();
  ASSERT_TRUE(door.Within([&] { return Raw(door.Modes()); }));
  door.Signal(SIGTSTP);
  ASSERT_TRUE(door.Within([&] { return door.State() == 'T'; })) << "the door did not stop";
  ASSERT_TRUE(door.WaitFor("\x1b[?1049l")) << "the screen was not left for the shell";
  EXPECT_TRUE(SameModes(door.Modes(), door.before())) << "stopped with the terminal raw";
  door.Signal(SIGCONT);
  ASSERT_TRUE(door.WaitFor("\x1b[?1049h")) << "the screen was not entered again";
  EXPECT_TRUE(door.WaitFor("full complete name?")) << "the screen was not drawn again";
  ASSERT_TRUE(door.Within([&] { return Raw(door.Modes()); })) << "not raw again";
  // With no caller to lose, a termination ends the door at once, the terminal put back.
  door.Signal(SIGTERM);
  EXPECT_EQ(door.Wait(), 128 + SIGTERM) << door.err();
  EXPECT_TRUE(SameModes(door.Modes(), door.before()));
}

}  // namespace
