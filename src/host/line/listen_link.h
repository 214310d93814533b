// listen:[HOST:]PORT: a listening socket that waits for one telnet caller. It takes the
// first connection and closes at once, so no second caller is ever let in; the connection
// then carries the call. The wait happens before the door starts (a door without its caller
// would see no carrier and close) and costs nothing while nobody calls: it sleeps in poll()
// on the listening sockets and the signal wake-up, and a hang-up or termination signal ends
// it.
#pragma once

#include <csignal>
#include <memory>
#include <span>
#include <string>

#include "host/status.h"

namespace electa::host {

class Listener {
 public:
  // Fails when no address of HOST can be listened on.
  static Result<std::unique_ptr<Listener>> Open(const std::string& host, int port);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Where it listens, as "127.0.0.1:2323" or "[::1]:2323".
  std::string where() const { return where_; }
  int port() const { return port_; }
  // The listening socket, -1 once the caller is in.
  int listening_fd() const { return listening_fd_; }

  // After poll() said the listening socket is readable: takes the caller if one is there.
  void Accept();
  bool has_caller() const { return caller_fd_ >= 0; }
  // The caller's connection, from here on the taker's to close.
  int TakeCaller();

 private:
  explicit Listener(int fd);

  int listening_fd_;
  int caller_fd_ = -1;
  std::string where_;
  int port_ = 0;
};

// Waits until every listener has its caller. Fails when `hangup` (the process's hang-up
// flag, or null) was set first (with EINTR as its errno) or the wait itself failed;
// `wake_fd` becomes readable on a signal (-1: none).
Status WaitForCallers(std::span<Listener* const> listeners, int wake_fd,
                      const volatile sig_atomic_t* hangup);

}  // namespace electa::host
