// The sysop's console as processes see it: a door's --console socket, and `electa --attach`
// on a real pseudo-terminal, drawing into a real terminal emulator, in front of a console
// served here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "harness/drop_file_fixtures.h"
#include "harness/poll_texts.h"
#include "harness/scenario.h"
#include "host/console_socket/console_protocol.h"
#include "host/console_socket/console_server.h"

namespace electa::host {
namespace {

using platform::PcKey;
using testing::ExitCode;
using testing::TempFolder;

// The limit for one wait on a viewer or a door in these tests, after which the waiting function
// gives up and the test fails.
constexpr auto kPatience = std::chrono::seconds(20);

// The end of a run whose standard output is not kept, hence only the exit code and standard error.
struct Finished {
  int code = -1;
  std::string err;
};

// Runs electa with standard input from /dev/null and standard output thrown away.
Finished RunQuietly(std::vector<std::string> args) {
  int err[2];
  EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
  // Only standard error is named, so Start gives the program /dev/null for the other two. A door
  // on `--com=stdio` then meets the end of its input at the first read.
  const pid_t child = testing::Start({.args = std::move(args), .descriptors = {{2, err[1]}}});
  // While this process held the write end too, the read loop below would never see the end of the
  // pipe.
  close(err[1]);
  Finished f;
  char buffer[4096];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
    f.err.append(buffer, size_t(n));
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  f.code = ExitCode(status);
  return f;
}

TEST(ConsoleSocket, TheDoorsSocketGoesWhenTheDoorEndsAndNeverReplacesAFile) {
  TempFolder folder;
  const std::string path = folder.path() + "/door.sock";
  const Finished run =
      RunQuietly({"--com=stdio", "--screen=none", "--console=" + path, "ELECTA.CFG"});
  // The socket was taken: the door itself ran, and found no configuration.
  EXPECT_NE(run.err.find("electa: Configuration file ( ELECTA.CFG ) not found!"), std::string::npos)
      << run.err;
  // lstat looks at the name itself, so even a symbolic link that leads nowhere would count as
  // something left behind.
  struct stat st {};
  EXPECT_NE(lstat(path.c_str(), &st), 0) << "the socket outlived the door";

  // An ordinary file now stands at the same path. The second door must refuse to start with code
  // 2, and the line read back at the end shows that the file was not touched.
  std::ofstream(path) << "notes\n";
  const Finished refused =
      RunQuietly({"--com=stdio", "--screen=none", "--console=" + path, "ELECTA.CFG"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.err,
            "electa: --console=" + path + ": exists and is not a socket; it is left alone\n");
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "notes");
}

// `electa --attach PATH` on a pseudo-terminal, with what it draws fed to libvterm.
class Viewer {
 public:
  // The emulator and the pseudo-terminal get the same size, 25 by 80, so that what the viewer
  // draws for row 25 lands on the emulator's last row.
  explicit Viewer(const std::string& path) : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    int slave = -1;
    winsize size{25, 80, 0, 0};
    EXPECT_EQ(openpty(&master_, &slave, nullptr, nullptr, &size), 0);
    child_ = testing::Start(
        {.args = {"--attach", path}, .environment = {"TERM=xterm"}, .terminal = slave});
    // The child has its own copies of the slave. With this one closed, the master reports the end
    // once the viewer has gone.
    close(slave);
  }
  ~Viewer() {
    // Once `code_` is set the process has been reaped and its number may belong to another, so
    // only a child not yet reaped is killed.
    if (code_ < 0 && child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(master_);
    vterm_free(vt_);
  }

  // ASSERT in a helper returns from the helper alone. The test is marked as failed but goes on to
  // its next line.
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  // Reads the terminal and notes the end of the process; `serve` runs in between.
  bool WaitFor(const std::function<bool()>& done, const std::function<void()>& serve) {
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < give_up) {
      serve();
      pollfd p{master_, POLLIN, 0};
      while (::poll(&p, 1, 1) > 0 && (p.revents & POLLIN)) {
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        // The raw bytes are kept beside the emulator because its screen holds only what is there
        // now. Messages printed on leaving are sought in these bytes.
        output_.append(buffer, size_t(n));
        vterm_input_write(vt_, buffer, size_t(n));
      }
      int status = 0;
      // A child can be reaped only once. After that waitpid would fail, so the first exit code is
      // kept.
      if (code_ < 0 && waitpid(child_, &status, WNOHANG) == child_) {
        code_ = ExitCode(status);
      }
      if (done()) return true;
    }
    return false;
  }

  // A row of the emulated terminal (1-based), trailing blanks cut; non-ASCII as '?'.
  std::string Row(int row) const {
    std::string text;
    for (int col = 0; col < 80; ++col) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row - 1, col}, &cell);
      const uint32_t c = cell.chars[0];
      text.push_back(c == 0 ? ' ' : c < 128 ? char(c) : '?');
    }
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  int code() const { return code_; }
  const std::string& output() const { return output_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int master_ = -1;
  pid_t child_ = -1;
  int code_ = -1;
  std::string output_;
};

// The door's side: a screen with a line of text at `row`, served on a socket.
class DoorConsole {
 public:
  DoorConsole() {
    const Status opened = server.Open(path());
    EXPECT_TRUE(opened.ok()) << opened.message();
    cells_.resize(4000);
  }
  std::string path() const { return folder_.path() + "/door.sock"; }

  // Blanks the whole screen, then writes the text at the start of the 0-based `row`. A cell is a
  // character byte followed by an attribute byte, so row 2 begins at byte 2 * 80 * 2 = 320 and is
  // what Viewer::Row(3) reads. The text must end within the 2000 cells, since nothing here checks
  // its length.
  void Show(int row, const std::string& text) {
    for (size_t i = 0; i < 4000; i += 2) {
      cells_[i] = ' ';
      cells_[i + 1] = 0x07;
    }
    for (size_t i = 0; i < text.size(); ++i) {
      cells_[size_t(row * 80) * 2 + i * 2] = uint8_t(text[i]);
      cells_[size_t(row * 80) * 2 + i * 2 + 1] = 0x1E;
    }
    platform::ScreenImage image;
    image.cells = cells_.data();
    image.cursor_row = row;
    // The cursor stands just after the text, as it would at a prompt.
    image.cursor_col = int(text.size());
    server.Present(image);
  }

  // Serves the socket and collects the keys the door would get.
  void Serve() {
    server.Serve();
    PcKey key;
    // Keys pile up over the whole test and are not cleared, so the tests below compare totals.
    while (server.TakeKey(key))
      keys.push_back(key);
  }

  TempFolder folder_;
  ConsoleServer server{nullptr, nullptr};
  std::vector<PcKey> keys;

 private:
  std::vector<uint8_t> cells_;
};

TEST(Attach, DrawsTheDoorsScreenSendsKeysAsPcKeysAndDetachesOnCtrlBracket) {
  DoorConsole door;
  // Shown before the viewer exists, so a viewer that attaches later must be given the screen as it
  // stands, not just later changes.
  door.Show(2, "Cast your vote for one of the following candidates:");
  Viewer viewer(door.path());
  auto serve = [&] { door.Serve(); };
  ASSERT_TRUE(viewer.WaitFor(
      [&] { return viewer.Row(3) == "Cast your vote for one of the following candidates:"; },
      serve))
      << viewer.output();

  door.Show(5, "Enter candidates number: ");
  // Row cuts trailing blanks, so the prompt is compared without the space it ends in.
  ASSERT_TRUE(viewer.WaitFor([&] { return viewer.Row(6) == "Enter candidates number:"; }, serve));
  // F10, Alt-X, a digit and Enter, as an xterm sends them.
  viewer.Type("\x1b[21~");
  viewer.Type("\x1bx");
  viewer.Type("2\r");
  ASSERT_TRUE(viewer.WaitFor([&] { return door.keys.size() == 4; }, serve));
  // A key is a character and a PC scan code, with character 0 for keys that have none: F10 is {0,
  // 68} and Alt-X is {0, 45}, while the digit is {'2', 3} and Enter is {13, 28}.
  EXPECT_EQ(door.keys, (std::vector<PcKey>{{0, 68}, {0, 45}, {'2', 3}, {13, 28}}));

  // F5 stays with this console: a notice here, nothing for the door.
  viewer.Type("\x1b[15~");
  ASSERT_TRUE(viewer.WaitFor(
      [&] { return viewer.Row(25).find("F5 (exit to DOS) is not offered") != std::string::npos; },
      serve))
      << viewer.Row(25);
  EXPECT_EQ(door.keys.size(), 4u);

  viewer.Type("\x1d");  // Ctrl-]
  ASSERT_TRUE(viewer.WaitFor([&] { return viewer.code() >= 0; }, serve));
  EXPECT_EQ(viewer.code(), 0);
  EXPECT_NE(viewer.output().find("electa: detached from the door's console; the door goes on"),
            std::string::npos);
  // The server notices that the viewer has gone only when it is served, so the count is waited for
  // and not read at once.
  ASSERT_TRUE(viewer.WaitFor([&] { return door.server.viewer_count() == 0; }, serve));
  EXPECT_EQ(door.keys.size(), 4u) << "Ctrl-] is not a key for the door";
}

TEST(Attach, TheDoorEndingClosesEveryViewerWithAMessage) {
  DoorConsole door;
  door.Show(0, "The results will be updated each log-on!");
  Viewer first(door.path()), second(door.path());
  auto serve = [&] { door.Serve(); };
  // One server feeds both viewers, so waiting on the first serves the second as well. What the
  // second has drawn stays in its pseudo-terminal until its own WaitFor reads it.
  for (Viewer* v : {&first, &second}) {
    ASSERT_TRUE(
        v->WaitFor([&] { return v->Row(1) == "The results will be updated each log-on!"; }, serve));
  }
  door.server.End();
  for (Viewer* v : {&first, &second}) {
    // The serving function is empty on purpose: after End the viewers must finish without another
    // call to Serve.
    ASSERT_TRUE(v->WaitFor([&] { return v->code() >= 0; }, [] {}));
    EXPECT_EQ(v->code(), 0);
    const size_t message = v->output().find("electa: the door has ended");
    ASSERT_NE(message, std::string::npos);
    // What the door showed last stays readable above the message.
    EXPECT_LT(v->output().rfind("The results will be updated each log-on!", message), message);
  }
}

// A door on pipes (--com=stdio, the caller's side here), serving its console.
class DoorProcess {
 public:
  DoorProcess(const std::string& folder, std::vector<std::string> args) {
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    child_ = testing::Start(
        {.args = std::move(args), .folder = folder, .descriptors = {{0, in[0]}, {1, out[1]}}});
    // The child's ends are closed here so that each side can see the other one go: the door its
    // input ending, the test the door's output ending.
    close(in[0]);
    close(out[1]);
    to_door_ = in[1];
    from_door_ = out[0];
    // Serve is called again and again between other work, so its read must return at once when the
    // door has written nothing.
    fcntl(from_door_, F_SETFL, O_NONBLOCK);
  }
  ~DoorProcess() {
    close(to_door_);
    close(from_door_);
    if (code_ < 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }

  void CallerTypes(std::string_view bytes) {
    ASSERT_EQ(write(to_door_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // What the caller received so far, without the colour sequences.
  const std::string& plain() const { return plain_; }
  bool CallerSaw(std::string_view text) const { return plain_.find(text) != std::string::npos; }

  // Takes in what the door has written, drops escape sequences and notes the door's end. The read
  // loop stops on an empty pipe as well as on a closed one.
  void Serve() {
    char buffer[4096];
    for (ssize_t n; (n = read(from_door_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (c == '\x1b') {
          in_sequence_ = true;
        } else if (in_sequence_) {
          // A sequence ends at its first byte from '@' to '~', apart from the '[' that opens it.
          // From "\x1b[1;33mHi" the digits and the semicolon are skipped, 'm' ends the sequence
          // and "Hi" is kept.
          in_sequence_ = !(c >= '@' && c <= '~' && c != '[');
        } else {
          plain_.push_back(c);
        }
      }
    }
    int status = 0;
    if (code_ < 0 && waitpid(child_, &status, WNOHANG) == child_) {
      code_ = ExitCode(status);
    }
  }
  int code() const { return code_; }
  pid_t pid() const { return child_; }

 private:
  pid_t child_ = -1;
  int to_door_ = -1, from_door_ = -1;
  std::string plain_;
  // Kept between calls because a sequence may be split over two reads.
  bool in_sequence_ = false;
  int code_ = -1;
};

// Looks at one row at a time, so text that wraps onto the next row is not found.
bool ScreenHolds(const Viewer& viewer, std::string_view text) {
  for (int row = 1; row <= 25; ++row) {
    if (viewer.Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// A door's working folder with its configuration and a DOOR.SYS for JOHN DOE.
void WriteDoorFiles(const TempFolder& folder) {
  // DOOR.SYS is named without a folder, so the door has to be started in this one. The two name
  // lines, Sam and Sysop, are what the chat greeting shows later.
  std::ofstream(folder.path() + "/ELECTA.CFG", std::ios::binary)
      << "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n";
  std::ofstream(folder.path() + "/DOOR.SYS", std::ios::binary) << testing::DoorSysFor("JOHN DOE");
}

// Waits for the door's console socket to appear; its status.
struct stat WaitForSocket(const std::string& path) {
  // Zeroed, so that after a wait in vain st_mode is 0 and the caller's S_ISSOCK check fails.
  struct stat st {};
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  while (lstat(path.c_str(), &st) != 0 && std::chrono::steady_clock::now() < give_up)
    usleep(1000);
  return st;
}

TEST(Attach, TheSysopChatsWithTheCallerFromAnAttachedConsoleAndTheBallotGoesOn) {
  TempFolder folder;
  WriteDoorFiles(folder);
  const std::string path = folder.path() + "/door.sock";
  DoorProcess door(folder.path(),
                   {"--com=stdio", "--screen=none", "--console=" + path, "ELECTA.CFG"});
  auto serve = [&] { door.Serve(); };
  struct stat st = WaitForSocket(path);
  ASSERT_TRUE(S_ISSOCK(st.st_mode));
  // Only the owner may read or write the socket. The mask drops the file type and keeps the
  // permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  Viewer sysop(path);
  // The caller's side and the sysop's terminal are read in the same wait, so neither the door nor
  // the viewer is held up by output that nobody takes.
  ASSERT_TRUE(sysop.WaitFor([&] { return door.CallerSaw("ANY KEY"); }, serve)) << door.plain();
  ASSERT_TRUE(sysop.WaitFor([&] { return ScreenHolds(sysop, "ANY KEY"); }, serve));

  sysop.Type("\x1b[21~");  // F10
  ASSERT_TRUE(
      sysop.WaitFor([&] { return door.CallerSaw("Hello, JOHN DOE. This is Sam Sysop. "); }, serve));
  sysop.Type("hi there");
  ASSERT_TRUE(sysop.WaitFor([&] { return door.CallerSaw("Sam Sysop. hi there"); }, serve));
  door.CallerTypes("yo");
  // The sysop's screen must hold both sides of the talk on one line: the caller's "yo" comes right
  // after the sysop's own words.
  ASSERT_TRUE(sysop.WaitFor([&] { return ScreenHolds(sysop, "Sam Sysop. hi thereyo"); }, serve));
  // Escape also begins the sequences of function keys, such as F10 above. Nothing is typed after
  // it until the chat has ended, so it can only be read as the key itself.
  sysop.Type("\x1b");  // Esc, on its own
  ASSERT_TRUE(sysop.WaitFor([&] { return door.CallerSaw("Sysop ended chat at "); }, serve));

  // The interrupted pause goes on, and so does the ballot.
  door.CallerTypes(" ");
  ASSERT_TRUE(sysop.WaitFor([&] { return door.CallerSaw(poll::kBallotPrompt); }, serve));
  door.CallerTypes("2\r");
  ASSERT_TRUE(sysop.WaitFor([&] { return door.code() >= 0 && sysop.code() >= 0; }, serve));
  EXPECT_EQ(door.code(), 0);
  EXPECT_EQ(sysop.code(), 0);
  EXPECT_NE(sysop.output().find("electa: the door has ended"), std::string::npos);
  EXPECT_NE(lstat(path.c_str(), &st), 0) << "the socket outlived the door";
  std::ifstream tally(folder.path() + "/electa.dat", std::ios::binary);
  const std::string counts((std::istreambuf_iterator<char>(tally)), {});
  // WriteDoorFiles makes no tally, so the door began from nothing and the caller's "2" is the one
  // vote, on the second line.
  EXPECT_EQ(counts, " 0\r\n 1\r\n 0\r\n 0\r\n");
}

TEST(Attach, NoDoorThereIsAnErrorOnTheTerminal) {
  TempFolder folder;
  Viewer viewer(folder.path() + "/door.sock");
  ASSERT_TRUE(viewer.WaitFor([&] { return viewer.code() >= 0; }, [] {}));
  EXPECT_EQ(viewer.code(), 1);
  EXPECT_NE(viewer.output().find("no door serves its console there"), std::string::npos)
      << viewer.output();
}

TEST(Attach, RefusesASocketOfAnotherUserBeforeSendingAByteRootIncluded) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to serve a socket as another user";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // Copied out before the fork, since getpwnam returns storage that a later call may overwrite.
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  TempFolder folder;
  ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);  // the other user makes its socket there
  const std::string path = folder.path() + "/door.sock";
  // Carries the other program's news to the test: a "+" once it is listening, then the number of
  // bytes it was sent, then the end of the pipe.
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  // Another user's program at the path the sysop expects: it greets like a door and notes
  // every byte the viewer sends it.
  const pid_t impostor = fork();
  // This branch leaves by _exit on each path, so neither the test framework nor the destructors of
  // the parent's objects, the folder's among them, run a second time here. The codes 10 to 13 tell
  // which step failed.
  if (impostor == 0) {
    close(report[0]);
    // The group goes first: once the user has been changed, the process no longer has the right to
    // change its group.
    if (setgid(gid) != 0 || setuid(uid) != 0) _exit(10);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies the path without a terminating zero, which the zeroed structure supplies. The path
    // must therefore be shorter than sun_path.
    path.copy(address.sun_path, path.size());
    // The "+" is written only after listen has succeeded, so the viewer cannot come before there
    // is something to connect to.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || write(report[1], "+", 1) != 1) {
      _exit(11);
    }
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 20'000) <= 0) _exit(12);
    const int viewer = accept(listener, nullptr, nullptr);
    [[maybe_unused]] ssize_t sent =
        send(viewer, console::kHello.data(), console::kHello.size(), MSG_NOSIGNAL);
    size_t received = 0;
    char buffer[4096];
    pollfd v{viewer, POLLIN, 0};
    // `n` starts at 1 only to enter the loop. It ends when the viewer closes the connection, on an
    // error, or after 20 seconds of silence.
    for (ssize_t n = 1; n > 0 && ::poll(&v, 1, 20'000) > 0;) {
      n = read(viewer, buffer, sizeof buffer);
      if (n > 0) received += size_t(n);
    }
    const std::string count = std::to_string(received);
    _exit(write(report[1], count.data(), count.size()) > 0 ? 0 : 13);
  }
  // With this copy closed, a child that dies early makes the read below return 0 at once instead
  // of blocking, and the last read loop finds its end.
  close(report[1]);
  char ready = 0;
  ASSERT_EQ(read(report[0], &ready, 1), 1) << "the other user's socket did not open";

  Viewer root(path);
  ASSERT_TRUE(root.WaitFor([&] { return root.code() >= 0; }, [] {}));
  EXPECT_EQ(root.code(), 1);
  // The whole output is compared, so nothing may be drawn before the refusal. The "\r\n" is the
  // terminal's form of the newline that was printed.
  EXPECT_EQ(root.output(), "electa: --attach " + path +
                               ": the socket there belongs to another user's program\r\n");
  std::string received;
  char buffer[32];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
    received.append(buffer, size_t(n));
  close(report[0]);
  EXPECT_EQ(received, "0") << "bytes reached the other user's program";
  int status = 0;
  ASSERT_EQ(waitpid(impostor, &status, 0), impostor);
  EXPECT_EQ(testing::ExitCode(status), 0);
}

// The door's peak resident memory so far, in kilobytes, or -1.
long PeakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // Skips the six characters of "VmHWM:". stol passes over the blanks and stops before the unit,
    // so "VmHWM:   5120 kB" gives 5120.
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

TEST(ConsoleSocket, AViewerThatFloodsF5AndNeverReadsCannotGrowTheDoorsMemory) {
  TempFolder folder;
  WriteDoorFiles(folder);
  const std::string path = folder.path() + "/door.sock";
  DoorProcess door(folder.path(),
                   {"--com=stdio", "--screen=none", "--console=" + path, "ELECTA.CFG"});
  ASSERT_TRUE(S_ISSOCK(WaitForSocket(path).st_mode));
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  // The door is brought to its first pause before it is measured, so that the memory it needs to
  // start does not count as growth.
  while (!door.CallerSaw("ANY KEY") && std::chrono::steady_clock::now() < give_up) {
    door.Serve();
    usleep(1000);
  }
  ASSERT_TRUE(door.CallerSaw("ANY KEY"));
  // The kernel's peak figure does not fall when memory is given back, so a passing swell during
  // the flood shows up in the difference too.
  const long before = PeakKilobytes(door.pid());
  ASSERT_GT(before, 0);

  // Each F5 earns a notice of some 80 bytes: kept for a viewer that never reads, these
  // would cost the door hundreds of megabytes.
  const int flood = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(connect(flood, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(send(flood, console::kHello.data(), console::kHello.size(), MSG_NOSIGNAL),
            ssize_t(console::kHello.size()));
  std::string keys;
  // 65536 presses of F5, scan code 63, joined into one buffer so that a single send can carry many
  // of them.
  for (int i = 0; i < 1 << 16; ++i)
    console::AppendKey(keys, {0, 63});
  // 10 * 2^20 = 10485760 bytes, sent by going round the buffer as often as needed.
  constexpr size_t kFloodBytes = size_t(10) << 20;
  size_t sent = 0, at = 0;
  const auto flood_until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (sent < kFloodBytes && std::chrono::steady_clock::now() < flood_until) {
    const ssize_t n = send(flood, keys.data() + at, keys.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += size_t(n);
      // A send may stop in the middle of a key. The next one goes on from that very byte, and from
      // the end of the buffer back to its start, so the door sees an unbroken row of whole keys.
      at = (at + size_t(n)) % keys.size();
      continue;
    }
    // EAGAIN means only that the socket's buffer is full for now. Any other failure means that the
    // connection is gone.
    ASSERT_TRUE(n < 0 && errno == EAGAIN) << "the door dropped the viewer";
    pollfd p{flood, POLLOUT, 0};
    ::poll(&p, 1, 10);
    // The door's output to its caller is still read here, so a full pipe cannot be what stops it
    // from reading the viewer.
    door.Serve();
  }
  ASSERT_GE(sent, kFloodBytes) << "the door stopped reading the viewer";
  const long after = PeakKilobytes(door.pid());
  // The limit is 32 * 1024 kB, that is 32 MiB, far below what keeping the notices would take.
  EXPECT_LT(after - before, 32 * 1024) << before << " kB before, " << after << " kB after";
  close(flood);

  // The door is none the worse for it.
  auto serve_until = [&](const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!done() && std::chrono::steady_clock::now() < until) {
      door.Serve();
      usleep(1000);
    }
    // Asked once more after the loop, so a condition met just as the time ran out still counts.
    return done();
  };
  // The space answers the pause the door has been standing at since before the flood. A full vote
  // and exit code 0 then show that it still works for its caller.
  door.CallerTypes(" ");
  ASSERT_TRUE(serve_until([&] { return door.CallerSaw(poll::kBallotPrompt); }));
  door.CallerTypes("1\r");
  ASSERT_TRUE(serve_until([&] { return door.code() >= 0; }));
  EXPECT_EQ(door.code(), 0);
}

}  // namespace
}  // namespace electa::host
