/*
 * Plays both ends of the sysop's console in one thread: a ConsoleServer on a real Unix socket and
 * the TestViewers connected to it. ServeUntil alternates Serve() with a read by each listed viewer
 * until a condition holds, so neither end may block. Screens go in through Present() and are
 * rebuilt in a viewer's `screen`; keys go from Press() to the server's TakeKey() or to the
 * keyboard of a machine wired to it. A viewer left out of the list reads nothing, which is how a
 * stalled one is played.
 */
#include "host/console_socket/console_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/fakes.h"
#include "harness/scenario.h"
#include "host/console_socket/console_protocol.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace electa::host {
namespace {

using platform::PcKey;

constexpr auto kPatience = std::chrono::seconds(5);

// Returns a connected descriptor the caller must close, or -1. The kernel completes connect() from
// the listener's backlog, before the server accepts, so one thread can play both ends.
int ConnectTo(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // copy() adds no terminator; the zeroed address supplies it, so the path must be shorter than
  // sun_path.
  path.copy(address.sun_path, path.size());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A sysop's console at the other end of the socket, as a test drives it.
class TestViewer {
 public:
  explicit TestViewer(const std::string& path) : fd_(ConnectTo(path)) {
    if (fd_ >= 0) Send(console::kHello);
  }
  ~TestViewer() {
    if (fd_ >= 0) close(fd_);
  }

  // MSG_NOSIGNAL makes a send to a closed connection fail the assertion instead of ending the test
  // program with SIGPIPE.
  void Send(std::string_view bytes) {
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  void Press(PcKey key) {
    std::string bytes;
    console::AppendKey(bytes, key);
    Send(bytes);
  }

  // Reads what has arrived and applies it; false once the door closed the connection.
  bool ReadAvailable() {
    char buffer[65536];
    for (;;) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      // Zero is the door's orderly close; -1 ends the round, as when nothing is waiting, and
      // leaves the connection counted as open.
      if (n == 0) closed_ = true;
      if (n <= 0) break;
      in_.append(buffer, size_t(n));
    }
    if (!hello_taken_) {
      std::string reason;
      const console::Hello hello = console::TakeHello(in_, reason);
      if (hello == console::Hello::kIncomplete) return !closed_;
      EXPECT_EQ(hello, console::Hello::kAccepted) << reason;
      hello_taken_ = true;
    }
    // One read can bring several messages and part of another. Whole ones are applied and cut from
    // in_; the rest stays for the next call. This runs after a close too, so last messages still
    // count.
    for (;;) {
      size_t used = 0;
      console::DoorEvent event{};
      std::string text;
      const console::Take take = console::TakeDoorMessage(in_, used, screen, event, text);
      EXPECT_NE(take, console::Take::kFault);
      if (take != console::Take::kMessage) break;
      in_.erase(0, used);
      events.push_back(event);
      if (event == console::DoorEvent::kNotice) notice = text;
    }
    return !closed_;
  }

  bool closed() const { return closed_; }

  console::Screen screen;
  std::vector<console::DoorEvent> events;
  std::string notice;

 private:
  int fd_;
  std::string in_;
  bool hello_taken_ = false;
  bool closed_ = false;
};

// 80 x 25 cells that differ from one `n` to the next in every row.
std::vector<uint8_t> Cells(int n) {
  std::vector<uint8_t> cells(console::kCellBytes);
  for (size_t i = 0; i < cells.size(); i += 2) {
    // Character, then attribute: cell 0 is 'A' with 0x07 for n = 0 and 'B' with 0x08 for n = 1.
    // The characters repeat after 26 and the attributes after 8, so whole screens repeat every
    // 104.
    cells[i] = uint8_t('A' + (i / 2 + size_t(n)) % 26);
    cells[i + 1] = uint8_t(0x07 + n % 8);
  }
  return cells;
}

platform::ScreenImage Image(const std::vector<uint8_t>& cells, int row = 0, int col = 0) {
  platform::ScreenImage image;
  image.cells = cells.data();
  image.cursor_row = row;
  image.cursor_col = col;
  return image;
}

std::vector<uint8_t> Shown(const console::Screen& screen) {
  return {screen.cells.begin(), screen.cells.end()};
}

class ConsoleServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Status opened = server_.Open(path_);
    ASSERT_TRUE(opened.ok()) << opened.message();
  }
  // Also runs after a test that called End() itself, so a second End() must do no harm.
  void TearDown() override { server_.End(); }

  // Serves the socket and lets the viewers read until `done`, for a few seconds at most.
  bool ServeUntil(const std::function<bool()>& done, std::vector<TestViewer*> viewers) {
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < give_up) {
      server_.Serve();
      for (TestViewer* v : viewers)
        v->ReadAvailable();
      if (done()) return true;
      usleep(1000);
    }
    return false;
  }

  // Order matters: the path is made from the folder, and members go in reverse, so the server is
  // gone before the folder.
  const testing::TempFolder folder_;
  const std::string path_ = folder_.File("door.sock");
  ConsoleServer server_{nullptr, nullptr};
};

TEST_F(ConsoleServerTest, AViewerSeesTheScreenAsItIsAndThenWhatChanges) {
  const std::vector<uint8_t> first = Cells(0), second = Cells(1);
  server_.Present(Image(first, 3, 4));
  TestViewer viewer(path_);
  ASSERT_TRUE(ServeUntil([&] { return Shown(viewer.screen) == first; }, {&viewer}));
  EXPECT_EQ(viewer.screen.cursor_row, 3);
  EXPECT_EQ(viewer.screen.cursor_col, 4);
  EXPECT_EQ(server_.viewer_count(), 1u);

  server_.Present(Image(second, 24, 0));
  server_.Bell();
  // back() needs an event in the list, and the first screen left one. The bell was rung after the
  // second screen, so once it is the last event, that screen should have been applied as well.
  ASSERT_TRUE(
      ServeUntil([&] { return viewer.events.back() == console::DoorEvent::kBell; }, {&viewer}));
  EXPECT_EQ(Shown(viewer.screen), second);
  EXPECT_EQ(viewer.screen.cursor_row, 24);
}

TEST_F(ConsoleServerTest, KeysTypedOnViewersReachTheDoorsKeyboardAsPcKeys) {
  testing::FakeClock clock;
  testing::FakeWaiter waiter(clock);
  testing::FakeKeys local;
  server_.set_local(nullptr, &local);
  platform::Wiring wiring;
  wiring.clock = &clock;
  wiring.waiter = &waiter;
  wiring.keys = &server_;
  wiring.display = &server_;
  platform::Machine machine({}, wiring);

  TestViewer one(path_), two(path_);
  ASSERT_TRUE(ServeUntil([&] { return server_.viewer_count() == 2; }, {&one, &two}));
  std::vector<PcKey> got;
  auto take_keys = [&](size_t count) {
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    // Nothing calls Serve() here, so the viewers' keys must come in through the machine alone.
    // `count` is a total, not an increment, and the limit uses real time because the machine's
    // clock is a fake.
    while (got.size() < count && std::chrono::steady_clock::now() < give_up) {
      machine.Pump();
      PcKey key;
      while (machine.keyboard().Take(key))
        got.push_back(key);
      usleep(1000);
    }
  };
  one.Press({0, 68});  // F10
  two.Press({'h', 35});
  two.Press({0, 45});  // Alt-X
  take_keys(3);
  // Pressed only once the three viewer keys are in, so the expected order does not depend on which
  // source is asked first.
  local.Press(13, 28);  // Enter on the door's own keyboard
  take_keys(4);
  EXPECT_EQ(got, (std::vector<PcKey>{{0, 68}, {'h', 35}, {0, 45}, {13, 28}}));
}

TEST_F(ConsoleServerTest, F5FromAViewerIsRefusedOnThatViewerOnly) {
  const std::vector<uint8_t> cells = Cells(2);
  server_.Present(Image(cells));
  TestViewer typing(path_), watching(path_);
  ASSERT_TRUE(ServeUntil([&] { return server_.viewer_count() == 2; }, {&typing, &watching}));
  typing.Press({0, 63});     // F5
  typing.Press({0xE0, 63});  // the same key as the BIOS reports it to the door
  // Sent behind both F5s on the same connection: taking it first shows they were dropped, not just
  // late.
  typing.Press({'y', 21});
  ASSERT_TRUE(ServeUntil([&] { return !typing.notice.empty(); }, {&typing, &watching}));
  EXPECT_EQ(typing.notice, ConsoleServer::kNoShellNotice);
  PcKey key;
  ASSERT_TRUE(server_.TakeKey(key));
  EXPECT_EQ(key, (PcKey{'y', 21})) << "F5 never reaches the door";
  EXPECT_FALSE(server_.TakeKey(key));
  EXPECT_EQ(watching.notice, "");
  EXPECT_EQ(Shown(typing.screen), cells) << "the door's screen is not touched";
}

TEST_F(ConsoleServerTest, AViewerThatNeverReadsHoldsNobodyUpAndCatchesUpLater) {
  TestViewer stalled(path_), reading(path_);
  ASSERT_TRUE(ServeUntil([&] { return server_.viewer_count() == 2; }, {&reading}));
  // Far more than any socket buffers: a door that waited for this viewer would hang here.
  constexpr int kScreens = 3000;
  std::vector<uint8_t> cells;
  for (int n = 0; n < kScreens; ++n) {
    cells = Cells(n);
    server_.Present(Image(cells, n % 25, n % 80));
    server_.Serve();
    reading.ReadAvailable();
  }
  ASSERT_TRUE(ServeUntil([&] { return Shown(reading.screen) == cells; }, {&reading}));
  // It was skipped, not dropped: once it reads, it gets the screen as it is now.
  ASSERT_TRUE(ServeUntil([&] { return Shown(stalled.screen) == cells; }, {&stalled}));
  // The cells alone do not prove which screen this is: 2895 looks like 2999, but its cursor is in
  // row 20, not 24.
  EXPECT_EQ(stalled.screen.cursor_row, (kScreens - 1) % 25);
  EXPECT_EQ(server_.viewer_count(), 2u);
}

TEST_F(ConsoleServerTest, AtTheDoorsEndViewersGetTheLastScreenAndTheEndAndTheSocketGoes) {
  TestViewer viewer(path_);
  ASSERT_TRUE(ServeUntil([&] { return server_.viewer_count() == 1; }, {&viewer}));
  const std::vector<uint8_t> last = Cells(7);
  server_.Present(Image(last));
  // No Serve() in between: End() itself must deliver the screen and the end event.
  server_.End();
  struct stat st {};
  EXPECT_NE(lstat(path_.c_str(), &st), 0);
  while (viewer.ReadAvailable()) {
  }
  EXPECT_EQ(Shown(viewer.screen), last);
  ASSERT_FALSE(viewer.events.empty());
  EXPECT_EQ(viewer.events.back(), console::DoorEvent::kEnd);
}

TEST_F(ConsoleServerTest, ViewersBeyondTheMostItServesAreRefused) {
  std::vector<std::unique_ptr<TestViewer>> viewers;
  std::vector<TestViewer*> all;
  for (size_t i = 0; i < ConsoleServer::kMaxViewers; ++i) {
    viewers.push_back(std::make_unique<TestViewer>(path_));
    all.push_back(viewers.back().get());
    server_.Serve();  // a full backlog would hold the next connection up
  }
  ASSERT_TRUE(ServeUntil([&] { return server_.viewer_count() == viewers.size(); }, all));
  // A bare socket, because TestViewer reports a refusal as a failure. It sends no hello, and
  // connect() succeeds all the same; the refusal comes as text afterwards.
  const int extra = ConnectTo(path_);
  ASSERT_GE(extra, 0);
  std::string received;
  ASSERT_TRUE(ServeUntil(
      [&] {
        char buffer[256];
        const ssize_t n = recv(extra, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) received.append(buffer, size_t(n));
        return n == 0;
      },
      all));
  close(extra);
  EXPECT_EQ(received, std::string(console::kRefusalPrefix) +
                          "as many consoles as it serves are attached already\n");
  EXPECT_EQ(server_.viewer_count(), ConsoleServer::kMaxViewers);
}

TEST_F(ConsoleServerTest, AViewerThatSpeaksSomethingElseIsDropped) {
  TestViewer viewer(path_);
  ASSERT_TRUE(ServeUntil([&] { return server_.viewer_count() == 1; }, {&viewer}));
  viewer.Send("GET / HTTP/1.0\r\n");
  ASSERT_TRUE(ServeUntil([&] { return viewer.closed(); }, {&viewer}));
  EXPECT_EQ(server_.viewer_count(), 0u);
}

TEST_F(ConsoleServerTest, AnotherUserIsRefusedAtOnceEvenWhereTheFileWouldLetThemIn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // Loosened on purpose: the credentials check must hold on its own.
  ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(path_.c_str(), 0666), 0);
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const pid_t child = fork();
  // The child leaves by _exit in every case, so the fixture is not torn down twice. The code names
  // the step that failed: 10 identity, 11 connect, 12 other words than expected.
  if (child == 0) {
    // Group first: once the user is changed, the process may no longer change its group.
    if (setgid(gid) != 0 || setuid(uid) != 0) _exit(10);
    const int fd = ConnectTo(path_);
    if (fd < 0) _exit(11);
    std::string received;
    char buffer[256];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
      received.append(buffer, size_t(n));
    // Refused, and closed by the door without a screen.
    const std::string expected =
        std::string(console::kRefusalPrefix) + "only the door's own user may attach\n";
    _exit(received == expected ? 0 : 12);
  }
  int status = 0;
  pid_t done = 0;
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  // WNOHANG returns 0 while the child runs; the parent must keep serving, since the child blocks
  // in read() until the door answers and closes.
  while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < give_up) {
    server_.Serve();
    usleep(1000);
  }
  if (done != child) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the refused client hung";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(server_.viewer_count(), 0u);
}

}  // namespace
}  // namespace electa::host
