#include "host/console_socket/console_attach.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/console/key_decoder.h"
#include "host/console/sysop_lines.h"
#include "host/console/tty_console.h"
#include "host/console/tty_keys.h"
#include "host/console_socket/console_protocol.h"
#include "host/console_socket/console_socket.h"
#include "host/host_clock.h"
#include "host/signals.h"

namespace electa::host {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNotATerminal = 2;

// How long the door may take to answer the hello.
constexpr int kHelloPatienceMs = 5000;
// How long a notice from the door stays over the bottom row.
constexpr int64_t kNoticeMicros = 4'000'000;
// White on red: nothing the door's status line uses.
constexpr uint8_t kNoticeAttribute = 0x4F;

// Text from the other end, fit for this terminal: printable ASCII only, so that nothing
// received can act as a control sequence here.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text)
    out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  return out;
}

// A connected socket with the hellos exchanged. What the door sent after its hello is left
// in `received`.
Result<int> Connect(const std::string& path, std::string& received) {
  const std::string where = "--attach " + path + ": ";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    return Error{where + "the path is too long for a socket"};
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int cause = errno;
    if (fd >= 0) close(fd);
    return Error{where + (cause == ECONNREFUSED ? "no door serves its console there any more"
                          : cause == ENOENT     ? "no door serves its console there"
                                                : std::strerror(cause)),
                 cause};
  }
  // Keys, and the hello before them, go only to a door of our own user: not to another
  // user's socket put where the sysop expected the door's.
  const Result<uid_t> door_uid = PeerUid(fd);
  if (!door_uid.ok() || !ViewerMayAttachTo(*door_uid, geteuid())) {
    close(fd);
    return Error{where + "the socket there belongs to another user's program"};
  }
  // A refusing door may close before reading this; its reason still comes.
  [[maybe_unused]] ssize_t sent =
      send(fd, console::kHello.data(), console::kHello.size(), MSG_NOSIGNAL);
  const int64_t deadline = HostClock::MonotonicMicros() + int64_t(kHelloPatienceMs) * 1000;
  for (;;) {
    std::string reason;
    switch (console::TakeHello(received, reason)) {
      case console::Hello::kAccepted:
        return fd;
      case console::Hello::kRefused:
        close(fd);
        return Error{where + "the door refused: " + Printable(reason)};
      case console::Hello::kForeign:
        close(fd);
        return Error{where +
                     "not a door's console (or another version of it): " + Printable(reason)};
      case console::Hello::kIncomplete:
        break;
    }
    const int64_t left_ms = (deadline - HostClock::MonotonicMicros()) / 1000;
    pollfd p{fd, POLLIN, 0};
    char buffer[4096];
    ssize_t n = 0;
    if (left_ms > 0 && poll(&p, 1, int(left_ms)) > 0) n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      close(fd);
      return Error{where +
                   (n == 0 ? "the door closed the connection" : "the door does not answer")};
    }
    received.append(buffer, size_t(n));
  }
}

class Attachment {
 public:
  enum class Ending { kDetached, kDoorEnded, kLost, kFault };

  Attachment(int fd, std::string received, TtyConsole& screen)
      : fd_(fd), in_(std::move(received)), screen_(screen) {}

  Ending Run();

 private:
  // Each returns false when the attachment ends, with `ending_` set.
  bool ReadDoor();
  bool ApplyDoorMessages();
  bool ReadKeys();
  void SendKeys();
  void Flush();
  void Draw();
  int PollTimeoutMs() const;

  int fd_;
  std::string in_, out_;
  TtyConsole& screen_;
  KeyDecoder decoder_;
  int64_t held_since_ = 0;
  console::Screen door_screen_;
  bool have_screen_ = false;
  bool dirty_ = false;
  std::string notice_;
  int64_t notice_until_ = 0;
  Ending ending_ = Ending::kLost;
};

Attachment::Ending Attachment::Run() {
  if (!ApplyDoorMessages()) return ending_;
  for (;;) {
    if (dirty_) Draw();
    pollfd fds[3] = {{fd_, short(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0},
                     {STDIN_FILENO, POLLIN, 0},
                     {SignalWakeFd(), POLLIN, 0}};
    const int n = poll(fds, SignalWakeFd() >= 0 ? 3 : 2, PollTimeoutMs());
    if (n < 0 && errno != EINTR) return Ending::kLost;
    if (n > 0 && fds[2].revents) {
      DrainSignalWake();
      // A hang-up or termination of this viewer detaches it; the door goes on.
      if (HangupSignals() > 0) return Ending::kDetached;
      dirty_ = true;  // perhaps a new window size
    }
    if (n > 0 && (fds[0].revents & POLLOUT)) Flush();
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !ReadDoor()) return ending_;
    if (n > 0 && fds[1].revents && !ReadKeys()) return ending_;
    const int64_t now = HostClock::MonotonicMicros();
    if (decoder_.holding() && now - held_since_ >= TtyKeys::kSequenceWaitMicros) {
      decoder_.Timeout();
    }
    SendKeys();
    if (!notice_.empty() && now >= notice_until_) {
      notice_.clear();
      dirty_ = true;
    }
  }
}

int Attachment::PollTimeoutMs() const {
  const int64_t now = HostClock::MonotonicMicros();
  int64_t wait = -1;
  auto until = [&](int64_t when) {
    const int64_t us = when > now ? when - now : 0;
    if (wait < 0 || us < wait) wait = us;
  };
  if (decoder_.holding()) until(held_since_ + TtyKeys::kSequenceWaitMicros);
  if (!notice_.empty()) until(notice_until_);
  return wait < 0 ? -1 : int((wait + 999) / 1000);
}

bool Attachment::ReadDoor() {
  char buffer[16384];
  ssize_t n;
  do {
    n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
  if (n <= 0) {
    ending_ = Ending::kLost;
    return false;
  }
  in_.append(buffer, size_t(n));
  return ApplyDoorMessages();
}

bool Attachment::ApplyDoorMessages() {
  size_t at = 0;
  for (;;) {
    size_t used = 0;
    console::DoorEvent event{};
    std::string notice;
    const console::Take take = console::TakeDoorMessage(std::string_view(in_).substr(at), used,
                                                        door_screen_, event, notice);
    if (take == console::Take::kIncomplete) break;
    if (take == console::Take::kFault) {
      ending_ = Ending::kFault;
      return false;
    }
    at += used;
    switch (event) {
      case console::DoorEvent::kScreen:
        have_screen_ = dirty_ = true;
        break;
      case console::DoorEvent::kBell:
        screen_.Beep();
        break;
      case console::DoorEvent::kNotice:
        notice_ = notice.empty() ? " " : notice;
        notice_until_ = HostClock::MonotonicMicros() + kNoticeMicros;
        dirty_ = true;
        break;
      case console::DoorEvent::kEnd:
        // What the door showed last stays on the terminal after the viewer closes.
        if (have_screen_) Draw();
        ending_ = Ending::kDoorEnded;
        return false;
    }
  }
  in_.erase(0, at);
  return true;
}

bool Attachment::ReadKeys() {
  uint8_t buffer[256];
  ssize_t n;
  do {
    n = read(STDIN_FILENO, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    // The terminal went away: nobody is at this viewer any more.
    ending_ = Ending::kDetached;
    return false;
  }
  const bool was_holding = decoder_.holding();
  for (ssize_t i = 0; i < n; ++i) {
    if (buffer[i] == kDetachByte) {
      // What was typed before it still goes to the door.
      SendKeys();
      Flush();
      ending_ = Ending::kDetached;
      return false;
    }
    decoder_.Feed(buffer[i]);
  }
  if (decoder_.holding() && !was_holding) held_since_ = HostClock::MonotonicMicros();
  return true;
}

void Attachment::SendKeys() {
  platform::PcKey key;
  bool any = false;
  while (decoder_.Take(key)) {
    console::AppendKey(out_, key);
    any = true;
  }
  if (any) Flush();
}

void Attachment::Flush() {
  while (!out_.empty()) {
    const ssize_t n = send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      out_.erase(0, size_t(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // full: poll() says when it takes more; gone: the read side finds out
    }
  }
}

void Attachment::Draw() {
  dirty_ = false;
  if (!have_screen_) return;
  if (notice_.empty()) {
    screen_.Present(door_screen_.Image());
    return;
  }
  // The notice covers the bottom row here only; the door's screen is not touched.
  console::Screen shown = door_screen_;
  const size_t row = console::kRows - 1;
  for (size_t col = 0; col < size_t(console::kColumns); ++col) {
    const size_t cell = (row * console::kColumns + col) * 2;
    const size_t at = col - 1;
    shown.cells[cell] = col > 0 && at < notice_.size() ? uint8_t(notice_[at]) : ' ';
    shown.cells[cell + 1] = kNoticeAttribute;
  }
  screen_.Present(shown.Image());
}

}  // namespace

int RunAttach(const std::string& path) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    Complain("--attach: standard input and output must be a terminal");
    return kExitNotATerminal;
  }
  InstallSignalHandlers();
  std::string received;
  const Result<int> connected = Connect(path, received);
  if (!connected.ok()) {
    Complain(connected.message());
    return kExitFailed;
  }
  const int fd = *connected;
  Attachment::Ending ending;
  {
    TtyConsole screen;
    if (const Status started = screen.Start(); !started.ok()) {
      close(fd);
      Complain("--attach: " + started.message());
      return kExitNotATerminal;
    }
    ending = Attachment(fd, std::move(received), screen).Run();
    screen.End();
  }
  close(fd);
  switch (ending) {
    case Attachment::Ending::kDetached:
      Complain("detached from the door's console; the door goes on");
      return kExitDone;
    case Attachment::Ending::kDoorEnded:
      Complain("the door has ended");
      return kExitDone;
    case Attachment::Ending::kLost:
      Complain("the door's console closed the connection");
      return kExitFailed;
    case Attachment::Ending::kFault:
      Complain("the door's console sent something this electa does not understand");
      return kExitFailed;
  }
  return kExitFailed;
}

}  // namespace electa::host
