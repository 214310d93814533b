// Whole calls through the built program, once per line side a board hands a door: a first-time
// voter casts a vote and is sent back, and a caller who hangs up at the ballot (or a hang-up
// signal) leaves the door closing in order with its drop file written back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/loopback.h"
#include "e2e/telnet_filter.h"
#include "harness/caller_stream.h"
#include "harness/caller_terminal.h"
#include "harness/drop_file_fixtures.h"
#include "harness/poll_texts.h"
#include "harness/scenario.h"

namespace {

namespace poll = electa::poll;
using electa::testing::Shown;
using electa::testing::TitleLine;

using electa::testing::DoorSysFor;
using namespace std::string_literals;
namespace fs = std::filesystem;

// Every wait for the program or a peer is bounded by this.
constexpr int kPatienceMs = 20'000;
// A door that lost its caller still says its goodbye (three one-second waits); past this it hangs.
constexpr int kHangUpDeadlineMs = 10'000;

const char kConfig[] = "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n";
constexpr const char* kPrompt = poll::kBallotPrompt;
const char kDropFileStart[] =
    "COM1:\r\n 2400 \r\n 8 \r\n 1 \r\nN\r\nY\r\nN\r\nY\r\nN\r\nJOHN DOE\r\n";

// The door's working folder for one call; the drop file is an hour old, so a rewrite shows.
class CallFolder {
 public:
  CallFolder() {
    Write("ELECTA.CFG", kConfig);
    Write("DOOR.SYS", DoorSysFor());
    const timeval hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    utimes(folder_.File("DOOR.SYS").c_str(), hour_ago);
    drop_file_time_ = fs::last_write_time(folder_.File("DOOR.SYS"));
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_.File(name), std::ios::binary) << bytes;
  }
  // A file as the door names it in whatever case ("" when there is none).
  std::string Read(const std::string& name) const {
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
      if (strcasecmp(entry.path().filename().c_str(), name.c_str()) != 0) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      return {std::istreambuf_iterator<char>(in), {}};
    }
    return "";
  }
  bool DropFileRewritten() const {
    return fs::last_write_time(folder_.File("DOOR.SYS")) > drop_file_time_;
  }
  const std::string& path() const { return folder_.path(); }

 private:
  electa::testing::TempFolder folder_;
  fs::file_time_type drop_file_time_;
};

// A real telnet client on listen:, in the terminal the test runs in, or (its TERM as the
// terminal type it reports) on a UTF-8 terminal or a PC-style BBS terminal.
enum class Side {
  kStdio,
  kStdioUtf8,
  kFd3,
  kTcp,
  kListen,
  kTelnetClient,
  kTelnetUtf8Terminal,
  kTelnetPcTerminal,
  kDevice
};

bool RealTelnetClient(Side side) {
  return side == Side::kTelnetClient || side == Side::kTelnetUtf8Terminal ||
         side == Side::kTelnetPcTerminal;
}

// One call: the door as a process in its folder, and the caller's end of its line.
class Call {
 public:
  Call(Side side, const CallFolder& folder, std::vector<std::string> extra_args = {})
      : side_(side) {
    int err[2];
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    err_fd_ = err[0];
    std::vector<std::pair<int, int>> child_fds;  // {descriptor in the child, ours}
    std::vector<int> close_after_fork{err[1]};
    std::optional<electa::testing::LoopbackServer> server;
    int port = 0;
    std::string link;
    switch (side) {
      case Side::kStdio:
      case Side::kStdioUtf8: {
        int in[2], out[2];
        EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        child_fds = {{0, in[0]}, {1, out[1]}};
        close_after_fork.insert(close_after_fork.end(), {in[0], out[1]});
        write_fd_ = in[1], read_fd_ = out[0];
        link = side == Side::kStdio ? "stdio" : "stdio,utf8";
        break;
      }
      case Side::kFd3: {
        int pair[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        child_fds = {{3, pair[1]}};
        close_after_fork.push_back(pair[1]);
        read_fd_ = write_fd_ = pair[0];
        link = "fd:3";
        break;
      }
      case Side::kTcp:
        server.emplace();
        port = server->port;
        link = "tcp:127.0.0.1:" + std::to_string(port);
        break;
      case Side::kListen:
      case Side::kTelnetClient:
      case Side::kTelnetUtf8Terminal:
      case Side::kTelnetPcTerminal:
        port = electa::testing::FreePort();
        link = "listen:127.0.0.1:" + std::to_string(port);
        break;
      case Side::kDevice: {
        char name[256] = {};
        EXPECT_EQ(openpty(&read_fd_, &slave_fd_, name, nullptr, nullptr), 0);
        // Held open here too, or the device would go before the door opens it by name.
        fcntl(read_fd_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_fd_, F_SETFD, FD_CLOEXEC);
        write_fd_ = read_fd_;
        link = name;
        break;
      }
    }
    std::vector<std::string> args = {side == Side::kDevice ? "--com1=" + link : "--com=" + link};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    args.push_back("ELECTA.CFG");
    child_fds.push_back({2, err[1]});
    pid_ = electa::testing::Start(
        {.args = std::move(args), .folder = folder.path(), .descriptors = child_fds});
    for (int fd : close_after_fork)
      close(fd);

    if (side == Side::kTcp) {
      read_fd_ = write_fd_ = server->Accept(kPatienceMs);
      server.reset();
    } else if (side == Side::kListen) {
      if (WaitForError("waiting for a telnet caller"))
        read_fd_ = write_fd_ = electa::testing::ConnectTo(port);
      // A client's answers to the door's opening: echo and binary both ways, no go-ahead.
      Raw("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03\xff\xfd\x00\xff\xfb\x00"s);
    } else if (RealTelnetClient(side)) {
      if (WaitForError("waiting for a telnet caller")) {
        client_ = forkpty(&read_fd_, nullptr, nullptr, nullptr);
        if (client_ == 0) {
          if (side == Side::kTelnetUtf8Terminal) setenv("TERM", "xterm-256color", 1);
          if (side == Side::kTelnetPcTerminal) setenv("TERM", "syncterm", 1);
          execl("/usr/bin/telnet", "telnet", "127.0.0.1", std::to_string(port).c_str(), nullptr);
          _exit(127);
        }
        write_fd_ = read_fd_;
      }
    }
    EXPECT_GE(read_fd_, 0) << "no caller's end: " << err_;
  }

  ~Call() {
    HangUp();
    if (pid_ > 0) Wait(kPatienceMs);
    Reap(client_);
    if (err_fd_ >= 0) close(err_fd_);
    if (slave_fd_ >= 0) close(slave_fd_);
  }

  // Reads what the door sends until `text` arrives after the last thing waited for.
  bool WaitFor(const std::string& text) {
    return seen_.WaitFor(
        text, kPatienceMs, [this](int ms) { return Pump(ms); },
        [this] { return "stderr: " + err_; });
  }

  // Types `keys`, as a telnet caller's client sends them when the door listens.
  void Type(const std::string& keys) {
    Raw(electa::testing::CallerKeys(keys, side_ == Side::kListen));
  }
  void Raw(const std::string& bytes) {
    EXPECT_EQ(write(write_fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  void HangUp() {
    if (write_fd_ >= 0 && write_fd_ != read_fd_) close(write_fd_);
    if (read_fd_ >= 0) close(read_fd_);
    read_fd_ = write_fd_ = -1;
  }
  void Signal(int sig) { kill(pid_, sig); }

  // The door's exit code, reading the line meanwhile; -1 when it had to be killed.
  int Wait(int deadline_ms) {
    int status = 0, code = -1;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(deadline_ms)) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        code = electa::testing::ExitCode(status);
        break;
      }
      if (!Pump(10)) usleep(10'000);
    }
    if (code == -1) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    // What is left on the line (a device's master never reads an end while its slave is held).
    size_t before = 0;
    do {
      before = raw_.size() + err_.size();
    } while (Pump(20) && raw_.size() + err_.size() != before);
    return code;
  }

  // What the caller received, telnet commands taken out.
  const std::string& seen() const { return seen_.seen(); }
  const std::string& raw() const { return raw_; }
  const std::string& err() const { return err_; }
  int line_fd() const { return read_fd_; }

 private:
  static void Reap(pid_t& pid) {
    if (pid <= 0) return;
    int status = 0;
    for (int waited = 0; waited < 2000 && waitpid(pid, &status, WNOHANG) != pid; waited += 10)
      usleep(10'000);
    if (kill(pid, SIGKILL) == 0) waitpid(pid, &status, 0);
    pid = -1;
  }

  bool WaitForError(const std::string& text) {
    for (int waited = 0; waited < kPatienceMs && err_.find(text) == std::string::npos; waited += 20)
      Pump(20);
    return err_.find(text) != std::string::npos;
  }

  // One round of reading the line and standard error; false once both are closed.
  bool Pump(int timeout_ms) {
    pollfd fds[2] = {{read_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (read_fd_ < 0 && err_fd_ < 0) return false;
    if (::poll(fds, 2, timeout_ms) <= 0) return true;
    char buffer[4096];
    if (fds[0].revents) {
      const ssize_t n = read(read_fd_, buffer, sizeof buffer);
      if (n > 0) {
        const std::string bytes(buffer, size_t(n));
        raw_ += bytes;
        seen_.Add(side_ == Side::kListen ? telnet_.Feed(bytes) : bytes);
      } else {
        HangUp();  // the door ended the call (a pty master reads EIO)
      }
    }
    if (fds[1].revents) {
      const ssize_t n = read(err_fd_, buffer, sizeof buffer);
      if (n > 0) {
        err_.append(buffer, size_t(n));
      } else {
        close(err_fd_);
        err_fd_ = -1;
      }
    }
    return true;
  }

  Side side_;
  pid_t pid_ = -1, client_ = -1;
  int read_fd_ = -1, write_fd_ = -1, err_fd_ = -1;
  int slave_fd_ = -1;  // a device's other side, kept by the test
  std::string raw_, err_;
  electa::testing::CallerStream seen_;
  electa::testing::TelnetFilter telnet_;
};

// The door's echo of the answer typed at the ballot: what follows the prompt up to the line
// break, colour codes taken out.
std::string EchoAfterPrompt(const std::string& seen) {
  const size_t prompt = seen.rfind(kPrompt);
  if (prompt == std::string::npos) return "(no prompt)";
  const size_t from = prompt + std::strlen(kPrompt);
  const std::string echo = seen.substr(from, seen.find("\r\n", from) - from);
  std::string text;
  for (size_t i = 0; i < echo.size(); ++i) {
    if (echo[i] == '\x1b') {
      while (i < echo.size() && echo[i] != 'm')
        ++i;
    } else {
      text += echo[i];
    }
  }
  return text;
}

bool TelnetClientMissing(Side side) {
  return RealTelnetClient(side) && access("/usr/bin/telnet", X_OK) != 0;
}

struct SideCase {
  const char* name;
  Side side;
  // What the caller does and checks at the ballot prompt before answering, and afterwards.
  std::function<void(Call&)> at_ballot = nullptr;
  std::function<void(const Call&)> check = nullptr;
};

void AtBallotSendTelnetCommandsHidingDigits(Call& call) {
  // Each hides a candidate's digit: refused option '1', a window 49 ('1') wide, option '3'.
  call.Raw("\xff\xfc\x31\xff\xfb\x1f\xff\xfa\x1f\x00\x31\x00\x18\xff\xf0\xff\xf1\xff\xfd\x33"s);
}

void CheckTheDoorSpokeTelnet(const Call& call) {
  EXPECT_EQ(call.raw().substr(0, 3), "\xff\xfb\x01"s) << "the opening WILL ECHO";
}

void CheckTheDoorProgrammed2400EightNOne(Call& call) {
  // The master's settings are its slave's: what the door set on the device.
  termios t{};
  ASSERT_EQ(tcgetattr(call.line_fd(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
  EXPECT_EQ(cfgetispeed(&t), speed_t(B2400));
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u) << "no parity, one stop bit";
}

void CheckRulesInUtf8(const Call& call) {
  const std::string& got = call.seen();
  EXPECT_NE(got.find("\xe2\x96\x80\xe2\x96\x80\xe2\x96\x80"), std::string::npos) << "U+2580 rule";
  EXPECT_NE(got.find("\xe2\x96\x84\xe2\x96\x84\xe2\x96\x84"), std::string::npos) << "U+2584 rule";
  EXPECT_EQ(got.find("\xdf\xdf"), std::string::npos) << "no code page 437 left";
  EXPECT_EQ(got.find("\xdc\xdc"), std::string::npos) << "no code page 437 left";
}

// The title screen as a UTF-8 terminal shows it: the telnet client's own lines cleared away
// and the art's rules drawn as block characters.
void CheckAUtf8TerminalShowsTheTitle(const Call& call) {
  CheckRulesInUtf8(call);
  const std::string& got = call.seen();
  EXPECT_EQ(got.find('\f'), std::string::npos) << "the clear screen goes as ANSI";
  const size_t any_key = got.find("ANY KEY");
  ASSERT_NE(any_key, std::string::npos);
  electa::testing::CallerTerminal terminal(electa::testing::CallerTerminal::Text::kUtf8);
  terminal.Feed(got.substr(0, any_key));
  int rules = 0;
  for (int row = 1; row <= terminal.kRows; ++row) {
    EXPECT_EQ(terminal.Row(row).find("Connected to"), std::string::npos)
        << "the door cleared the screen, row " << row;
    for (int column = 1; column <= terminal.kColumns; ++column) {
      const uint32_t c = terminal.Cell(row, column).chars[0];
      if (c == 0x2580 || c == 0x2584) ++rules;
    }
  }
  EXPECT_GT(rules, 20) << "the rules drawn as half blocks";
}

// A PC-style terminal gets the door's code page 437 and its form feed as they are.
void CheckAPcTerminalGetsCodePage437(const Call& call) {
  const std::string& got = call.seen();
  EXPECT_NE(got.find("\xdf\xdf\xdf"), std::string::npos) << "the code page's 0xDF rule";
  EXPECT_NE(got.find("\xdc\xdc\xdc"), std::string::npos) << "the code page's 0xDC rule";
  EXPECT_NE(got.find('\f'), std::string::npos) << "the door's own clear screen";
  EXPECT_EQ(got.find("\xe2\x96"), std::string::npos) << "nothing in UTF-8";
  EXPECT_EQ(got.find("\x1b[2J"), std::string::npos) << "no clear screen of the line's own";
}

void PrintTo(const SideCase& c, std::ostream* os) {
  *os << c.name;
}

class WholeCall : public ::testing::TestWithParam<SideCase> {};

TEST_P(WholeCall, AFirstTimeVoterVotesAndReturnsToTheBoard) {
  const SideCase& c = GetParam();
  if (TelnetClientMissing(c.side)) GTEST_SKIP() << "no telnet client installed";
  CallFolder folder;
  Call call(c.side, folder);
  ASSERT_TRUE(call.WaitFor(TitleLine("Test BBS")));
  ASSERT_TRUE(call.WaitFor("ANY KEY"));
  call.Type(" ");
  ASSERT_TRUE(call.WaitFor(poll::kQuestion));
  ASSERT_TRUE(call.WaitFor(kPrompt));
  if (c.at_ballot) c.at_ballot(call);
  call.Type("2\r");
  ASSERT_TRUE(call.WaitFor(Shown(poll::kThanks)));
  ASSERT_TRUE(call.WaitFor("Closing Door "));
  ASSERT_TRUE(call.WaitFor("Returning you to Test BBS"));
  EXPECT_EQ(call.Wait(kPatienceMs), 0) << call.err();

  EXPECT_EQ(EchoAfterPrompt(call.seen()), "2");
  EXPECT_EQ(folder.Read("ELECTA.DAT"), " 0\r\n 1\r\n 0\r\n 0\r\n");
  EXPECT_EQ(folder.Read("ELECTA.USR"), "JOHN DOE\r\n");
  EXPECT_TRUE(folder.DropFileRewritten());
  const std::string drop = folder.Read("DOOR.SYS");
  EXPECT_EQ(drop.substr(0, sizeof kDropFileStart - 1), kDropFileStart);
  if (c.check) c.check(call);
}

// The caller goes at the ballot prompt, or the board sends the door a hang-up signal there.
enum class HangUpBy { kCaller, kSignal };
void PrintTo(HangUpBy by, std::ostream* os) {
  *os << (by == HangUpBy::kCaller ? "caller" : "SIGHUP");
}

class HangUp : public ::testing::TestWithParam<std::tuple<SideCase, HangUpBy>> {};

TEST_P(HangUp, AtTheBallotTheDoorClosesInOrderAndCountsNothing) {
  const auto& [c, by] = GetParam();
  if (TelnetClientMissing(c.side)) GTEST_SKIP() << "no telnet client installed";
  CallFolder folder;
  folder.Write("ELECTA.DAT", " 3\r\n 1\r\n 0\r\n 0\r\n");
  Call call(c.side, folder, {"--screen-dump=" + folder.path() + "/screen.bin"});
  ASSERT_TRUE(call.WaitFor("ANY KEY"));
  call.Type(" ");
  ASSERT_TRUE(call.WaitFor(kPrompt));
  if (by == HangUpBy::kCaller)
    call.HangUp();
  else
    call.Signal(SIGHUP);
  EXPECT_EQ(call.Wait(kHangUpDeadlineMs), 0) << call.err();

  const std::string cells = folder.Read("screen.bin");
  ASSERT_EQ(cells.size(), 4000u);
  std::string characters;
  for (size_t i = 0; i < cells.size(); i += 2)
    characters += cells[i];
  EXPECT_NE(characters.find("Carrier Dropped..."), std::string::npos) << characters;
  EXPECT_TRUE(folder.DropFileRewritten());
  EXPECT_EQ(folder.Read("DOOR.SYS").substr(0, sizeof kDropFileStart - 1), kDropFileStart);
  EXPECT_EQ(folder.Read("ELECTA.DAT"), " 3\r\n 1\r\n 0\r\n 0\r\n");
  EXPECT_EQ(folder.Read("ELECTA.USR"), "");
}

const SideCase kSides[] = {
    {"Stdio", Side::kStdio},
    {"StdioUtf8", Side::kStdioUtf8, nullptr, CheckRulesInUtf8},
    {"Fd3", Side::kFd3},
    {"Tcp", Side::kTcp},
    {"Listen", Side::kListen, AtBallotSendTelnetCommandsHidingDigits, CheckTheDoorSpokeTelnet},
    {"TelnetClient", Side::kTelnetClient},
    {"TelnetUtf8Terminal", Side::kTelnetUtf8Terminal, nullptr, CheckAUtf8TerminalShowsTheTitle},
    {"TelnetPcTerminal", Side::kTelnetPcTerminal, nullptr, CheckAPcTerminalGetsCodePage437},
    {"Device", Side::kDevice, CheckTheDoorProgrammed2400EightNOne},
};

std::string SideName(const ::testing::TestParamInfo<SideCase>& param) {
  return param.param.name;
}
std::string HangUpName(const ::testing::TestParamInfo<std::tuple<SideCase, HangUpBy>>& param) {
  return std::string(std::get<0>(param.param).name) +
         (std::get<1>(param.param) == HangUpBy::kCaller ? "CallerLeaves" : "Sighup");
}

INSTANTIATE_TEST_SUITE_P(LineSides, WholeCall, ::testing::ValuesIn(kSides), SideName);
INSTANTIATE_TEST_SUITE_P(LineSides, HangUp,
                         ::testing::Combine(::testing::ValuesIn(kSides),
                                            ::testing::Values(HangUpBy::kCaller,
                                                              HangUpBy::kSignal)),
                         HangUpName);

}  // namespace
