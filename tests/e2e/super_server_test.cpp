// A poll outside any board, served the way a super-server serves a program: one process per
// connection with the accepted socket on standard input and output (--com=inetd), each
// caller logging on at the line (--logon), as the shipped systemd units run it. Started by
// systemd-socket-activate where it is installed, as a systemd socket unit with Accept=yes does, and
// by an accept-and-spawn loop of the test's own, as inetd does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/loopback.h"
#include "e2e/telnet_filter.h"
#include "harness/caller_stream.h"
#include "harness/poll_texts.h"
#include "harness/scenario.h"

namespace {

using namespace std::string_literals;

constexpr int kPatienceMs = 20'000;
const char kSocketActivateProgram[] = "/usr/bin/systemd-socket-activate";
const char kConfig[] = "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n";
const std::string kOpening = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00"s;

enum class Starter { kSocketActivate, kAcceptAndSpawn };

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The door's arguments as the shipped service unit gives them, its state folder moved to
// `folder` and the folder of the configuration it reads to `config`.
std::vector<std::string> ServiceUnitArgs(const std::string& folder, const std::string& config) {
  const std::string unit = ReadText(ELECTA_SOURCE_DIR "/dist/systemd/electa@.service");
  EXPECT_NE(unit.find("\nStandardInput=socket\n"), std::string::npos);
  EXPECT_NE(ReadText(ELECTA_SOURCE_DIR "/dist/systemd/electa.socket").find("\nAccept=yes\n"),
            std::string::npos);
  const size_t at = unit.find("\nExecStart=");
  std::istringstream line(unit.substr(at + 11, unit.find('\n', at + 1) - at - 11));
  std::vector<std::string> args;
  for (std::string word; line >> word;) {
    for (const auto& [from, to] :
         {std::pair{"/var/lib/electa"s, folder}, std::pair{"/usr/share/electa"s, config}}) {
      for (size_t p; (p = word.find(from)) != std::string::npos;)
        word.replace(p, from.size(), to);
    }
    args.push_back(word);
  }
  EXPECT_EQ(args.empty() ? "" : args.front(), "/usr/bin/electa");
  if (!args.empty()) args.erase(args.begin());  // the built program stands in for it
  return args;
}

// Serves 127.0.0.1:port() with the door, one process per connection.
class SuperServer {
 public:
  SuperServer(Starter starter, std::vector<std::string> door_args, const std::string& tmp)
      : starter_(starter), door_args_(std::move(door_args)) {
    if (starter == Starter::kAcceptAndSpawn) {
      listener_.emplace();
      port_ = listener_->port;
      return;
    }
    port_ = electa::testing::FreePort();
    std::vector<std::string> args = {
        "--accept", "--inetd",       "-l",         "127.0.0.1:" + std::to_string(port_),
        "-E",       "TMPDIR=" + tmp, ELECTA_BINARY};
    args.insert(args.end(), door_args_.begin(), door_args_.end());
    pid_ = electa::testing::Start({.args = args, .program = kSocketActivateProgram});
  }
  ~SuperServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  // A caller's connection; the accept-and-spawn loop starts the door for it.
  int Connect() {
    int fd = -1;
    for (int waited = 0; fd < 0 && waited < kPatienceMs; waited += 20) {
      fd = electa::testing::ConnectTo(port_);
      if (fd < 0) usleep(20'000);  // systemd-socket-activate is not listening yet
    }
    if (fd >= 0 && listener_) Spawn(listener_->Accept(kPatienceMs));
    return fd;
  }

  int port() const { return port_; }
  // Returns once callers can connect: systemd-socket-activate listens a moment after it
  // starts (the door it starts for the probe sees its caller gone at once).
  void WaitUntilListening() {
    if (listener_) return;
    const int probe = Connect();
    if (probe >= 0) close(probe);
  }
  // The accept-and-spawn loop takes the next connection and starts the door for it; systemd
  // does that itself.
  void ServeNextCaller() {
    if (listener_) Spawn(listener_->Accept(kPatienceMs));
  }
  // The process of the door the loop spawned last.
  pid_t last_door() const { return door_; }

  // The exit code of the door the loop spawned last (the other starter does not say).
  int LastDoorExit() {
    if (door_ <= 0) return 0;
    int status = 0;
    waitpid(door_, &status, 0);
    door_ = -1;
    return electa::testing::ExitCode(status);
  }

 private:
  void Spawn(int connection) {
    ASSERT_GE(connection, 0);
    // As inetd does: the connection on standard input, output and error.
    door_ = electa::testing::Start(
        {.args = door_args_, .descriptors = {{0, connection}, {1, connection}, {2, connection}}});
    close(connection);
  }

  Starter starter_;
  std::vector<std::string> door_args_;
  std::optional<electa::testing::LoopbackServer> listener_;
  int port_ = 0;
  pid_t pid_ = -1, door_ = -1;
};

// One caller on a raw connection, answering as a telnet client's user would.
class Caller {
 public:
  explicit Caller(int fd) : fd_(fd) {}
  ~Caller() {
    if (fd_ >= 0) close(fd_);
  }
  bool WaitFor(const std::string& text) {
    return seen_.WaitFor(
        text, kPatienceMs, [this](int ms) { return Pump(ms); }, [] { return ""; });
  }
  // A telnet client sends Enter as CR NUL.
  void Type(const std::string& keys) {
    const std::string bytes = electa::testing::CallerKeys(keys, true);
    EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Reads until the door closes the connection; false if it never does.
  bool WaitForClose() {
    for (int waited = 0; waited < kPatienceMs; waited += 20) {
      if (Pump(20)) continue;
      close(fd_);  // as a telnet client does when the server closes
      fd_ = -1;
      return true;
    }
    return false;
  }
  const std::string& raw() const { return raw_; }
  const std::string& seen() const { return seen_.seen(); }

 private:
  bool Pump(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    raw_.append(buffer, size_t(n));
    seen_.Add(telnet_.Feed(std::string(buffer, size_t(n))));
    return true;
  }

  int fd_;
  std::string raw_;
  electa::testing::CallerStream seen_;
  electa::testing::TelnetFilter telnet_;
};

void PrintTo(Starter s, std::ostream* os) {
  *os << (s == Starter::kSocketActivate ? "systemd-socket-activate" : "accept-and-spawn");
}

class SuperServed : public ::testing::TestWithParam<Starter> {};

TEST_P(SuperServed, TwoCallersOneAfterTheOtherLogOnAndVoteIntoOneTally) {
  if (GetParam() == Starter::kSocketActivate && access(kSocketActivateProgram, X_OK) != 0) {
    GTEST_SKIP() << "systemd-socket-activate is not installed";
  }
  const electa::testing::TempFolder folder, tmp("electa-tmp");
  const electa::testing::TempFolder config("electa-config");
  config.WriteFile("ELECTA.CFG", kConfig);
  SuperServer server(GetParam(), ServiceUnitArgs(folder.path(), config.path()), tmp.path());
  struct Vote {
    const char* typed_name;
    const char* ansi;
    const char* choice;
  };
  for (const Vote& v : {Vote{"  ann lee ", "y", "2"}, Vote{"Bob\bB Roe", "n", "3"}}) {
    Caller caller(server.Connect());
    ASSERT_TRUE(caller.WaitFor("Please enter your full complete name? ")) << v.typed_name;
    caller.Type(std::string(v.typed_name) + "\r");
    ASSERT_TRUE(caller.WaitFor("Do you want ANSI graphics (Y/N)? "));
    caller.Type(std::string(v.ansi) + "\r");
    ASSERT_TRUE(caller.WaitFor(electa::testing::TitleLine("Test BBS")));
    ASSERT_TRUE(caller.WaitFor("ANY KEY"));
    caller.Type(" ");
    ASSERT_TRUE(caller.WaitFor(electa::poll::kBallotPrompt));
    caller.Type(std::string(v.choice) + "\r");
    ASSERT_TRUE(caller.WaitFor(electa::testing::Shown(electa::poll::kThanks)));
    ASSERT_TRUE(caller.WaitForClose()) << "the door ends the call";
    EXPECT_EQ(server.LastDoorExit(), 0);
    // The door is the caller's telnet server: it opens the negotiation.
    EXPECT_EQ(caller.raw().substr(0, kOpening.size()), kOpening);
    // ANSI colour as the caller asked.
    EXPECT_EQ(caller.seen().find("\x1b[") != std::string::npos, *v.ansi == 'y') << v.typed_name;
  }
  EXPECT_EQ(folder.ReadFile("electa.dat"), " 0\r\n 1\r\n 1\r\n 0\r\n");
  EXPECT_EQ(folder.ReadFile("electa.usr"), "ANN LEE\r\nBOB ROE\r\n");
  const std::string log = folder.ReadFile("calls.log");
  EXPECT_NE(log.find("caller=\"ANN LEE\" line=inetd ended=\"voted for 2\""), std::string::npos)
      << log;
  EXPECT_NE(log.find("caller=\"BOB ROE\" line=inetd ended=\"voted for 3\""), std::string::npos)
      << log;
  // Each call's drop file lived in a private folder that went with the call.
  for (int waited = 0; waited < kPatienceMs && !tmp.Entries().empty(); waited += 20)
    usleep(20'000);
  EXPECT_EQ(tmp.Entries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Starters, SuperServed,
                         ::testing::Values(Starter::kSocketActivate, Starter::kAcceptAndSpawn));

// A caller on a real telnet client, in a terminal whose TERM the client reports as its
// terminal type; what the terminal receives is what the caller sees.
class TelnetCaller {
 public:
  TelnetCaller(int port, const char* term) {
    pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      setenv("TERM", term, 1);
      execl("/usr/bin/telnet", "telnet", "127.0.0.1", std::to_string(port).c_str(), nullptr);
      _exit(127);
    }
  }
  ~TelnetCaller() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool WaitFor(const std::string& text) {
    return seen_.WaitFor(
        text, kPatienceMs, [this](int ms) { return Pump(ms); }, [] { return ""; });
  }
  void Type(const std::string& keys) {
    EXPECT_EQ(write(fd_, keys.data(), keys.size()), ssize_t(keys.size()));
  }
  const std::string& seen() const { return seen_.seen(); }

 private:
  bool Pump(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) return false;  // the client left its terminal
    seen_.Add(std::string(buffer, size_t(n)));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  electa::testing::CallerStream seen_;
};

// The shipped units serve a caller on a UTF-8 terminal and one on a PC-style BBS terminal
// each in its own characters, from the terminal type each client reports.
TEST(SuperServer, EachTelnetCallerGetsTheCharactersOfItsTerminal) {
  if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no telnet client installed";
  const Starter starter = access(kSocketActivateProgram, X_OK) == 0 ? Starter::kSocketActivate
                                                                    : Starter::kAcceptAndSpawn;
  const electa::testing::TempFolder folder, tmp("electa-tmp");
  folder.WriteFile("ELECTA.CFG", kConfig);
  SuperServer server(starter, ServiceUnitArgs(folder.path(), folder.path()), tmp.path());
  struct Case {
    const char* term;
    bool utf8;
  };
  for (const Case& c : {Case{"xterm-256color", true}, Case{"syncterm", false}}) {
    SCOPED_TRACE(c.term);
    server.WaitUntilListening();
    TelnetCaller caller(server.port(), c.term);
    server.ServeNextCaller();
    ASSERT_TRUE(caller.WaitFor("Please enter your full complete name? "));
    caller.Type(std::string(c.utf8 ? "Ann Lee" : "Bob Roe") + "\r");
    ASSERT_TRUE(caller.WaitFor("Do you want ANSI graphics (Y/N)? "));
    caller.Type("y\r");
    ASSERT_TRUE(caller.WaitFor("ANY KEY"));
    const std::string& got = caller.seen();
    // The title's rules: half blocks as UTF-8, or the code page's own bytes.
    EXPECT_EQ(got.find("\xe2\x96\x80\xe2\x96\x80") != std::string::npos, c.utf8);
    EXPECT_EQ(got.find("\xdf\xdf") != std::string::npos, !c.utf8);
    // The door's clear screen: as ANSI for the UTF-8 terminal, its own form feed otherwise.
    EXPECT_EQ(got.find("\x1b[2J\x1b[H") != std::string::npos, c.utf8);
    EXPECT_EQ(got.find('\f') != std::string::npos, !c.utf8);
    caller.Type(" ");
    ASSERT_TRUE(caller.WaitFor(electa::poll::kBallotPrompt));
    caller.Type(c.utf8 ? "2\r" : "3\r");
    ASSERT_TRUE(caller.WaitFor("Returning you to"));
    EXPECT_EQ(server.LastDoorExit(), 0);
  }
  for (int waited = 0; waited < kPatienceMs && folder.ReadFile("electa.usr").size() < 16;
       waited += 20)
    usleep(20'000);
  EXPECT_EQ(folder.ReadFile("electa.usr"), "ANN LEE\r\nBOB ROE\r\n");
}

// A caller who hangs up at the name question ends the call in order, with nothing counted.
TEST(SuperServer, ACallerWhoLeavesBeforeLoggingOnEndsTheCallInOrder) {
  const electa::testing::TempFolder folder, tmp("electa-tmp");
  const electa::testing::TempFolder config("electa-config");
  config.WriteFile("ELECTA.CFG", kConfig);
  SuperServer server(Starter::kAcceptAndSpawn, ServiceUnitArgs(folder.path(), config.path()),
                     tmp.path());
  {
    Caller caller(server.Connect());
    ASSERT_TRUE(caller.WaitFor("Please enter your full complete name? "));
    caller.Type("\r\x01\x7f \r");  // an empty name, a control key, a lone blank
    ASSERT_TRUE(caller.WaitFor("Please enter your full complete name? "));
    ASSERT_TRUE(caller.WaitFor("Please enter your full complete name? "));
  }
  EXPECT_EQ(server.LastDoorExit(), 0);
  EXPECT_FALSE(folder.Exists("electa.usr"));
  EXPECT_FALSE(folder.Exists("electa.dat"));
  // The call is logged as what it was.
  const std::string log = folder.ReadFile("calls.log");
  EXPECT_NE(log.find(" node=1 caller=\"\" line=inetd ended=\"left before logging on\" "),
            std::string::npos)
      << log;
}

// Another user who may write $TMPDIR renames the call's private folder away during the call
// and puts a link to the door's folder in its place: the door serves the call from its own
// folder still, and at the end empties that folder alone, whatever now holds its name.
TEST(SuperServer, ALinkPutInPlaceOfTheCallsFolderIsNeitherFollowedNorEmptied) {
  const electa::testing::TempFolder folder, tmp("electa-tmp");
  folder.WriteFile("ELECTA.CFG", kConfig);
  folder.WriteFile("electa.dat", " 1\r\n 0\r\n 0\r\n 0\r\n");
  folder.WriteFile("electa.usr", "ANN\r\n");
  setenv("TMPDIR", tmp.path().c_str(), 1);  // the door the loop spawns inherits it
  SuperServer server(Starter::kAcceptAndSpawn, ServiceUnitArgs(folder.path(), folder.path()),
                     tmp.path());
  Caller caller(server.Connect());
  unsetenv("TMPDIR");
  ASSERT_TRUE(caller.WaitFor("Please enter your full complete name? "));
  const std::vector<std::string> made = tmp.Entries();
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(made[0].rfind("electa-call-", 0), 0u) << made[0];
  ASSERT_EQ(rename(tmp.File(made[0]).c_str(), tmp.File("moved").c_str()), 0);
  ASSERT_EQ(symlink(folder.path().c_str(), tmp.File(made[0]).c_str()), 0);
  caller.Type("Bob Roe\r");
  ASSERT_TRUE(caller.WaitFor("Do you want ANSI graphics (Y/N)? "));
  caller.Type("n\r");
  ASSERT_TRUE(caller.WaitFor("ANY KEY"));
  caller.Type(" ");
  ASSERT_TRUE(caller.WaitFor(electa::poll::kBallotPrompt));
  caller.Type("3\r");
  ASSERT_TRUE(caller.WaitFor(electa::testing::Shown(electa::poll::kThanks)));
  ASSERT_TRUE(caller.WaitForClose());
  EXPECT_EQ(server.LastDoorExit(), 0);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"ELECTA.CFG", "calls.log", "electa.dat",
                                                        "electa.lck", "electa.usr"}));
  EXPECT_EQ(folder.ReadFile("electa.dat"), " 1\r\n 0\r\n 1\r\n 0\r\n");
  EXPECT_EQ(folder.ReadFile("electa.usr"), "ANN\r\nBOB ROE\r\n");
  // The call's own folder was emptied where it had been moved; the link was left alone.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.File("moved")));
  EXPECT_TRUE(std::filesystem::is_symlink(tmp.File(made[0])));
}

// A signal that ends the door before the call does still takes the call's folder with it.
TEST(SuperServer, ASignalThatEndsTheDoorRemovesTheCallsFolder) {
  const electa::testing::TempFolder folder, tmp("electa-tmp");
  folder.WriteFile("ELECTA.CFG", kConfig);
  setenv("TMPDIR", tmp.path().c_str(), 1);
  SuperServer server(Starter::kAcceptAndSpawn, ServiceUnitArgs(folder.path(), folder.path()),
                     tmp.path());
  Caller caller(server.Connect());
  unsetenv("TMPDIR");
  ASSERT_TRUE(caller.WaitFor("Please enter your full complete name? "));
  ASSERT_EQ(tmp.Entries().size(), 1u);
  kill(server.last_door(), SIGVTALRM);
  EXPECT_EQ(server.LastDoorExit(), 128 + SIGVTALRM);
  EXPECT_EQ(tmp.Entries(), std::vector<std::string>{});
}

// Started from a shell rather than a super-server, the door says how it is meant to start.
TEST(SuperServer, InetdWithoutAConnectedSocketIsRefused) {
  const electa::testing::Finished f = electa::testing::RunElecta({"--com=inetd", "ELECTA.CFG"});
  EXPECT_EQ(f.code, 2);
  EXPECT_EQ(f.err,
            "electa: --com=inetd: standard input is not a socket (inetd, or a systemd socket "
            "unit with Accept=yes, hands the caller's connection over there)\n");
}

}  // namespace
