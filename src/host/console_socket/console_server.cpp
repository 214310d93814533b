/*
 * Shows one door's screen to the viewers attached over a Unix socket and merges their keys with
 * the local keyboard's. Present keeps the latest screen, so a viewer that joins late or falls
 * behind can be brought up to date from it. Viewer keys pass through one queue, which TakeKey
 * empties after the local source. The socket is served either by a caller's poll loop, through
 * AddPollFds and then PollResult, or by TakeKey through Serve. No viewer may be removed between
 * those two calls, since polled_ holds plain pointers.
 */
#include "host/console_socket/console_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "host/console/pc_keys.h"
#include "host/console_socket/console_viewer.h"
#include "host/host_clock.h"

namespace electa::host {
namespace {

// The prefix of the enhanced keyboard's grey keys: the BIOS reports such a key to the door
// as code 0 and its scan code, so it counts as F5 as well.
constexpr uint8_t kGreyKeyPrefix = 0xE0;

// The scan code alone is not enough: a key with F5's scan code but another character code goes to
// the door.
bool IsExitToDos(platform::PcKey key) {
  return key.scan == scan::kF5 && (key.ascii == 0 || key.ascii == kGreyKeyPrefix);
}

// The refusal is a courtesy, written once without waiting: the connection closes either way.
void Refuse(int fd, std::string_view reason) {
  const std::string line = std::string(console::kRefusalPrefix) + std::string(reason) + "\n";
  [[maybe_unused]] ssize_t n = send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  close(fd);
}

}  // namespace

// Either local pointer may be null. The user id is read once here, and later peers are compared
// with it.
ConsoleServer::ConsoleServer(platform::Display* local_screen, platform::KeySource* local_keys)
    : local_screen_(local_screen), local_keys_(local_keys), door_uid_(geteuid()) {}

ConsoleServer::~ConsoleServer() {
  End();
}

Status ConsoleServer::Open(const std::string& path) {
  return socket_.Open(path);
}

void ConsoleServer::Present(const platform::ScreenImage& image) {
  if (local_screen_) local_screen_->Present(image);
  if (!image.cells) return;
  // An image without cells has already returned, so latest_ keeps the last real screen.
  latest_ = console::Screen::From(image);
  have_latest_ = true;
  for (auto& viewer : viewers_)
    viewer->Update(latest_);
  DropClosed();
}

bool ConsoleServer::TakeKey(platform::PcKey& key) {
  if (local_keys_ && local_keys_->TakeKey(key)) return true;
  // The socket is looked at only when the queue is empty, and at most once per
  // kServeIntervalMicros.
  if (keys_.empty() && socket_.fd() >= 0) {
    const int64_t now = HostClock::MonotonicMicros();
    if (now - last_serve_ >= kServeIntervalMicros) {
      last_serve_ = now;
      Serve();
    }
  }
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  taken_since_wait_ = true;
  return true;
}

void ConsoleServer::Bell() {
  for (auto& viewer : viewers_)
    viewer->Bell();
  DropClosed();
}

void ConsoleServer::End() {
  if (socket_.fd() < 0) return;
  socket_.Close();
  // The last screen and the end message, for as long as the viewers take them promptly; a
  // viewer that does not read must not hold up the door's end.
  const int64_t deadline = HostClock::MonotonicMicros() + int64_t(kEndDrainMs) * 1000;
  for (;;) {
    std::vector<pollfd> fds;
    for (auto& viewer : viewers_) {
      if (!viewer->wants_write()) {
        // The end message must come last. If this update queues bytes, End waits for a later pass,
        // once they are written.
        if (viewer->behind() && have_latest_) viewer->Update(latest_);
        if (!viewer->wants_write()) viewer->End();
      }
      if (viewer->wants_write()) fds.push_back({viewer->fd(), POLLOUT, 0});
    }
    const int64_t left_ms = (deadline - HostClock::MonotonicMicros()) / 1000;
    if (fds.empty() || left_ms <= 0) break;
    if (poll(fds.data(), fds.size(), int(left_ms)) < 0) break;
    for (auto& viewer : viewers_)
      viewer->Write();
  }
  viewers_.clear();
  keys_.clear();
}

void ConsoleServer::Serve() {
  serve_fds_.clear();
  AddPollFds(serve_fds_);
  if (poll(serve_fds_.data(), serve_fds_.size(), 0) > 0) PollResult(serve_fds_);
}

// True once per taken key at most: with five keys queued and one taken, the first call says yes,
// the next no until another is taken.
bool ConsoleServer::ReadyForPc() {
  const bool ready = !keys_.empty() && taken_since_wait_;
  taken_since_wait_ = false;
  return ready;
}

void ConsoleServer::AddPollFds(std::vector<pollfd>& fds) {
  polled_.clear();
  if (socket_.fd() < 0) return;
  fds.push_back({socket_.fd(), POLLIN, 0});
  for (auto& viewer : viewers_) {
    short events = 0;
    // With the queue full, keys stay unread in the socket; poll still reports a hang-up.
    if (keys_.size() < kMaxKeys) events |= POLLIN;
    if (viewer->wants_write()) events |= POLLOUT;
    fds.push_back({viewer->fd(), events, 0});
    polled_.push_back(viewer.get());
  }
}

void ConsoleServer::PollResult(std::span<const pollfd> fds) {
  // Entry 0 is the listening socket and entry i + 1 belongs to polled_[i], so two viewers need
  // exactly three entries.
  if (fds.size() != polled_.size() + 1) return;
  for (size_t i = 0; i < polled_.size(); ++i) {
    ConsoleViewer& viewer = *polled_[i];
    const short revents = fds[i + 1].revents;
    if (revents & POLLOUT) viewer.Write();
    // Input goes before a hang-up, so keys sent just before a viewer left still count.
    if (revents & POLLIN) {
      TakeKeysFrom(viewer);
    } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
      viewer.Close();
    }
  }
  polled_.clear();
  CatchUp();
  DropClosed();
  // Accepting comes last: new viewers have no entry in fds.
  if (fds[0].revents & POLLIN) AcceptViewers();
}

void ConsoleServer::AcceptViewers() {
  for (int fd = socket_.Accept(); fd >= 0; fd = socket_.Accept()) {
    const Result<uid_t> peer = PeerUid(fd);
    if (!peer.ok()) {
      Refuse(fd, peer.message());
    } else if (!PeerMayAttach(*peer, door_uid_)) {
      Refuse(fd, "only the door's own user may attach");
    } else if (viewers_.size() >= kMaxViewers) {
      Refuse(fd, "as many consoles as it serves are attached already");
    } else {
      // The viewer takes over the descriptor; on the other branches Refuse closes it.
      viewers_.push_back(std::make_unique<ConsoleViewer>(fd, have_latest_ ? &latest_ : nullptr));
    }
  }
}

void ConsoleServer::TakeKeysFrom(ConsoleViewer& viewer) {
  scratch_keys_.clear();
  viewer.Read(scratch_keys_);
  for (const platform::PcKey& key : scratch_keys_) {
    if (IsExitToDos(key)) {
      viewer.Notice(kNoShellNotice);
    } else {
      keys_.push_back(key);
    }
  }
}

void ConsoleServer::CatchUp() {
  for (auto& viewer : viewers_) {
    if (!viewer->wants_write()) viewer->CatchUp(have_latest_ ? &latest_ : nullptr);
  }
}

void ConsoleServer::DropClosed() {
  std::erase_if(viewers_, [](const auto& viewer) { return viewer->closed(); });
}

}  // namespace electa::host
