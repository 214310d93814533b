// The built program on the line sides a board hands a door, run as a process: a telnet
// caller on listen:, the board's server on tcp:, a pty as a serial device, and what it says
// when one cannot be opened. The door itself ends at once here; whole calls come on top.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/loopback.h"
#include "harness/scenario.h"

namespace {

// The door did not start: the set-up (here no configuration in the folder) cannot serve.
constexpr int kStartupFailed = 2;

using electa::testing::ConnectTo;
using electa::testing::FreePort;
using electa::testing::LoopbackServer;
using namespace std::string_literals;

// Every wait for the program or a peer is bounded by this.
constexpr int kPatienceMs = 20'000;

// Five three-byte commands, 15 bytes in all. The s suffix keeps the full length: read as a plain C
// string, this would stop at the first zero byte, after 11 bytes, and the comparison would miss
// the BINARY options.
const std::string kOpening =
    "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00"s;  // WILL ECHO ... DO BINARY

// electa as a child, its standard output and error on pipes, no standard input.
class Electa {
 public:
  explicit Electa(std::vector<std::string> args) {
    int out[2], err[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    pid_ = electa::testing::Start(
        {.args = std::move(args), .descriptors = {{1, out[1]}, {2, err[1]}}});
    close(out[1]);
    close(err[1]);
    pipes_[0] = out[0];
    pipes_[1] = err[0];
  }
  ~Electa() {
    if (pid_ > 0) Finish();
  }

  // Reads the program's output until standard error holds `text` or its pipes close.
  bool WaitForError(const std::string& text) {
    // Each round counts as 50 ms even when output arrives sooner, so this limits rounds (401 at
    // most) rather than measuring time. The search covers all of err_, so text split over two
    // reads is still found.
    for (int waited = 0; err_.find(text) == std::string::npos; waited += 50) {
      if (waited > kPatienceMs || !ReadSome(50)) return err_.find(text) != std::string::npos;
    }
    return true;
  }
  void Signal(int sig) { kill(pid_, sig); }
  // Reads to the end of both pipes and returns the exit code (-1: it had to be killed).
  int Finish() {
    // The pipes are drained before the exit is awaited, because a child blocked on a full pipe
    // could not end.
    for (int waited = 0; waited < kPatienceMs && ReadSome(50); waited += 50) {
    }
    int status = 0, code = -1;
    // The exit has its own allowance after the draining, so a stuck program can hold Finish for
    // about twice kPatienceMs.
    for (int waited = 0; waited < kPatienceMs; waited += 10) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        code = electa::testing::ExitCode(status);
        break;
      }
      usleep(10'000);
    }
    if (code == -1) {
      // SIGKILL cannot be caught, so the blocking waitpid after it returns and leaves no zombie.
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    // A pipe can still be open here if the draining ran out of time. ReadSome has already set the
    // ones it closed to -1.
    for (int& fd : pipes_) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
    pid_ = -1;
    return code;
  }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  // False once both pipes are closed.
  bool ReadSome(int timeout_ms) {
    // poll() skips negative descriptors, so one closed pipe does no harm, but with both closed it
    // would merely sleep out the timeout.
    if (pipes_[0] < 0 && pipes_[1] < 0) return false;
    pollfd fds[2] = {{pipes_[0], POLLIN, 0}, {pipes_[1], POLLIN, 0}};
    // A timeout also gives true: the result says whether reading may go on, not whether anything
    // came.
    if (poll(fds, 2, timeout_ms) <= 0) return true;
    std::string* sinks[2] = {&out_, &err_};
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a closed pipe may report only POLLHUP, and the
      // read of 0 bytes is what marks it as ended.
      if (pipes_[i] < 0 || !fds[i].revents) continue;
      char buffer[4096];
      const ssize_t n = read(pipes_[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, size_t(n));
      } else {
        close(pipes_[i]);
        pipes_[i] = -1;
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  int pipes_[2] = {-1, -1};  // its standard output and error
  std::string out_, err_;
};

// Everything the peer sends until it closes the connection.
std::string ReadToEnd(int fd) {
  std::string got;
  for (int waited = 0; waited < kPatienceMs; waited += 50) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A reset connection (-1) ends the reading just as an orderly close (0) does.
    if (n <= 0) return got;
    got.append(buffer, size_t(n));
  }
  // Records the failure without leaving the caller, which still gets the bytes read so far for its
  // own checks.
  ADD_FAILURE() << "the connection was never closed";
  return got;
}

// The newline is part of the text, so waiting for it means the whole line has arrived.
std::string Waiting(int port) {
  return "electa: waiting for a telnet caller on 127.0.0.1:" + std::to_string(port) + "\n";
}

TEST(Transport, ListenTakesATelnetCallerAndClosesTheCallWhenTheDoorEnds) {
  const int port = FreePort();
  Electa electa({"--com=listen:" + std::to_string(port), "ELECTA.CFG"});
  ASSERT_TRUE(electa.WaitForError(Waiting(port))) << electa.err();
  const int caller = ConnectTo(port);
  ASSERT_GE(caller, 0);
  const std::string seen = ReadToEnd(caller);
  EXPECT_EQ(seen.substr(0, kOpening.size()), kOpening);
  close(caller);
  EXPECT_EQ(electa.Finish(), kStartupFailed) << electa.err();
  EXPECT_EQ(electa.out(), "") << "standard output may be the board's";
  EXPECT_EQ(electa.err().substr(0, Waiting(port).size()), Waiting(port));
}

TEST(Transport, ARealTelnetClientConnectsAndSeesTheCallEnd) {
  if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no telnet client installed";
  const int port = FreePort();
  Electa electa({"--com=listen:" + std::to_string(port) + ",utf8", "ELECTA.CFG"});
  ASSERT_TRUE(electa.WaitForError(Waiting(port))) << electa.err();
  // The client wants a terminal of its own.
  int master = -1;
  const pid_t client = forkpty(&master, nullptr, nullptr, nullptr);
  if (client == 0) {
    execl("/usr/bin/telnet", "telnet", "127.0.0.1", std::to_string(port).c_str(), nullptr);
    _exit(127);
  }
  std::string screen;
  int status = 0;
  bool ended = false;
  // Timed by the clock: once the client hangs up its terminal, poll() answers at once.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  while (!ended && std::chrono::steady_clock::now() < until) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) screen.append(buffer, size_t(n));
      if (n <= 0) usleep(20'000);
    }
    ended = waitpid(client, &status, WNOHANG) == client;
  }
  if (!ended) {
    kill(client, SIGKILL);
    waitpid(client, &status, 0);
  }
  close(master);
  EXPECT_TRUE(ended) << "the client never saw the call end: " << screen;
  EXPECT_NE(screen.find("Connected to 127.0.0.1"), std::string::npos) << screen;
  EXPECT_NE(screen.find("closed by foreign host"), std::string::npos) << screen;
  EXPECT_EQ(electa.Finish(), kStartupFailed) << electa.err();
}

TEST(Transport, TcpConnectsToTheBoardsServer) {
  struct Case {
    std::string link_suffix;
    bool ipv6;
    std::string option_prefix;  // --com= or a --uart at another address
    std::string opening;        // what the door's side says first
  };
  const Case cases[] = {
      {"", false, "--com=", ""},
      // The board's server relays a client it negotiated with: the door says nothing of its own.
      {",telnet", false, "--com1=", ""},
      {"", false, "--uart=2A0:5=", ""},
      {"", true, "--com2=", ""},
  };
  for (const Case& c : cases) {
    LoopbackServer server(c.ipv6 ? AF_INET6 : AF_INET);
    if (!server.ok) {
      ASSERT_TRUE(c.ipv6);
      continue;  // no IPv6 loopback here
    }
    const std::string host = c.ipv6 ? "[::1]" : "127.0.0.1";
    const std::string option =
        c.option_prefix + "tcp:" + host + ":" + std::to_string(server.port) + c.link_suffix;
    Electa electa({option, "ELECTA.CFG"});
    const int connection = server.Accept(kPatienceMs);
    ASSERT_GE(connection, 0) << option << ": " << electa.err();
    const std::string seen = ReadToEnd(connection);
    EXPECT_EQ(seen.substr(0, c.opening.size()), c.opening) << option;
    if (c.opening.empty()) {
      EXPECT_EQ(seen.find('\xff'), std::string::npos) << option << ": no telnet";
    }
    close(connection);
    EXPECT_EQ(electa.Finish(), kStartupFailed) << option << ": " << electa.err();
    EXPECT_EQ(electa.out(), "") << option;
  }
}

TEST(Transport, ALineSideThatCannotBeOpenedEndsTheRunWithCode2) {
  // Holds its port until the test ends, which makes the listen case fail with the address in use.
  // The port from FreePort has no listener, so connecting there is refused.
  LoopbackServer taken;
  ASSERT_TRUE(taken.ok);
  const std::string busy = std::to_string(taken.port);
  const std::string refused = std::to_string(FreePort());
  const electa::testing::TempFolder folder;
  const std::string file = folder.File("not_a_tty");
  // An empty regular file: it exists and can be opened, so the program has to notice that it is
  // not a terminal.
  close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  struct Case {
    std::string option;
    std::string message;
  };
  const Case cases[] = {
      {"--com=tcp:127.0.0.1:" + refused,
       "cannot connect to 127.0.0.1:" + refused + ": Connection refused"},
      {"--com1=listen:" + busy, "cannot listen on 127.0.0.1:" + busy + ": Address already in use"},
      {"--com1=/nonexistent/ttyS9", "cannot open /nonexistent/ttyS9: No such file or directory"},
      {"--com2=" + file, file + " is not a serial device"},
  };
  for (const Case& c : cases) {
    Electa electa({c.option, "ELECTA.CFG"});
    EXPECT_EQ(electa.Finish(), 2) << c.option;
    // The whole of standard error is compared, so the message must name the option as given and
    // nothing may come before or after it.
    EXPECT_EQ(electa.err(), "electa: " + c.option + ": " + c.message + "\n");
    EXPECT_EQ(electa.out(), "");
  }
}

TEST(Transport, ASignalWhileWaitingForTheCallerEndsTheWait) {
  const int port = FreePort();
  Electa electa({"--com1=listen:" + std::to_string(port), "ELECTA.CFG"});
  // The signal must find the program already waiting, or it could end it in some earlier state and
  // the message would differ.
  ASSERT_TRUE(electa.WaitForError(Waiting(port))) << electa.err();
  electa.Signal(SIGTERM);
  EXPECT_EQ(electa.Finish(), 2);
  EXPECT_EQ(electa.err(), Waiting(port) + "electa: --com1=listen:" + std::to_string(port) +
                              ": a signal came before the caller\n");
  EXPECT_EQ(ConnectTo(port), -1) << "nobody listens any more";
}

TEST(Transport, APtyServesAsTheSerialDeviceAndKeepsItsCallerOnClose) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios before{};
  tcgetattr(slave, &before);
  before.c_cflag |= HUPCL;
  tcsetattr(slave, TCSANOW, &before);
  Electa electa({"--com1="s + name, "ELECTA.CFG"});
  EXPECT_EQ(electa.Finish(), kStartupFailed) << electa.err();
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "the board's settings are back";
  EXPECT_EQ(after.c_cflag, before.c_cflag & ~tcflag_t(HUPCL)) << "but no hang-up on close";
  close(master);
  close(slave);
}

}  // namespace
