// The door's local screen and keyboard served on a Unix-domain socket (--console=PATH), for
// sysops who watch and type from other terminals with `electa --attach PATH`.
//
// The door runs the same whether anyone is attached or not. As its Display, the server
// passes each screen to the local terminal, if there is one, and to every attached viewer;
// as its KeySource it gives the local keys first, then those typed on the viewers, all of
// them in one queue in the order they arrived, so whoever typed last is at the keyboard.
// The listening socket and the viewers are in the idle waiter's poll set; while the program
// is too busy to wait, TakeKey() serves them every few milliseconds instead.
//
// A connection from a user other than the door's own (or root) is refused at once (see
// console_socket.h). F5, the exit to DOS, is not passed on from a viewer: the door would
// run the shell where no viewer is, or none at all, so the viewer is told so on its own
// screen and neither the door nor the caller notices anything.
#pragma once

#include <sys/types.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/console_socket/console_protocol.h"
#include "host/console_socket/console_socket.h"
#include "host/waitable.h"
#include "platform/wiring.h"

namespace electa::host {

class ConsoleViewer;

class ConsoleServer : public platform::Display, public platform::KeySource, public Waitable {
 public:
  static constexpr int64_t kServeIntervalMicros = 5'000;
  // Keys typed on viewers that the door has not taken yet; beyond this the viewers are not
  // read until it has, so their keys wait in the sockets.
  static constexpr size_t kMaxKeys = 256;
  // Viewers served at once; one more is refused, so that connections cannot use up the
  // descriptors the door needs for its files.
  static constexpr size_t kMaxViewers = 16;
  // At the end, how long the viewers get to take the last screen and the end message.
  static constexpr int kEndDrainMs = 500;
  static constexpr std::string_view kNoShellNotice =
      "F5 (exit to DOS) is not offered on an attached console; the caller saw nothing";

  // `local_screen` and `local_keys` are the door's own terminal, or null.
  ConsoleServer(platform::Display* local_screen, platform::KeySource* local_keys);
  ~ConsoleServer() override;
  ConsoleServer(const ConsoleServer&) = delete;
  ConsoleServer& operator=(const ConsoleServer&) = delete;

  // Creates the socket at `path`.
  Status Open(const std::string& path);
  // The door's own terminal, once it is known (the socket opens before it).
  void set_local(platform::Display* screen, platform::KeySource* keys) {
    local_screen_ = screen;
    local_keys_ = keys;
  }

  void Present(const platform::ScreenImage& image) override;
  bool TakeKey(platform::PcKey& key) override;
  void Bell();
  // The door ended: the viewers get the last screen and the end message (for a short
  // while), then the connections close and the socket goes.
  void End();

  // Accepts, reads and writes what can be without waiting.
  void Serve();

  bool ReadyForPc() override;
  void AddPollFds(std::vector<pollfd>& fds) override;
  void PollResult(std::span<const pollfd> fds) override;

  size_t viewer_count() const { return viewers_.size(); }

 private:
  void AcceptViewers();
  void TakeKeysFrom(ConsoleViewer& viewer);
  // Viewers that took what was queued while behind get the screen as it is now.
  void CatchUp();
  void DropClosed();

  platform::Display* local_screen_;
  platform::KeySource* local_keys_;
  ConsoleSocket socket_;
  const uid_t door_uid_;  // the user id viewers must have (besides root): the door's own
  std::vector<std::unique_ptr<ConsoleViewer>> viewers_;
  console::Screen latest_;
  bool have_latest_ = false;
  std::deque<platform::PcKey> keys_;
  std::vector<platform::PcKey> scratch_keys_;
  std::vector<pollfd> serve_fds_;
  // The viewers in the order AddPollFds() listed them, for PollResult().
  std::vector<ConsoleViewer*> polled_;
  int64_t last_serve_ = 0;
  bool taken_since_wait_ = false;
};

}  // namespace electa::host
