// The console's listening socket: a Unix-domain socket at a path the sysop names, for its
// owner only. It is created with mode 0600 (the umask is set for the bind, so there is no
// moment at which others could connect), it never replaces a file that is not a socket, and
// it replaces a socket only when that is a stale one of ours: owned by us and with nobody
// listening. It is removed when it closes, if the path still names it.
//
// File modes are one fence; the peer's credentials are the other: every connection is
// checked with SO_PEERCRED, since the folder the socket lies in may let others reach it.
#pragma once

#include <sys/types.h>

#include <string>

#include "host/status.h"

namespace electa::host {

// Who may attach to a door's console: its own user, and root, who can read the door's
// memory and terminal anyway.
bool PeerMayAttach(uid_t peer, uid_t door);
// Which doors a viewer attaches to: only those of its own user. Root is no exception: a
// socket another user put where root expected the door's would draw a screen of its
// choosing and take every key root types.
bool ViewerMayAttachTo(uid_t door, uid_t viewer);
// The user id of the process at the other end of a connected Unix-domain socket.
Result<uid_t> PeerUid(int fd);

class ConsoleSocket {
 public:
  ConsoleSocket() = default;
  ~ConsoleSocket() { Close(); }
  ConsoleSocket(const ConsoleSocket&) = delete;
  ConsoleSocket& operator=(const ConsoleSocket&) = delete;

  // Creates the socket at `path` and listens, non-blocking.
  Status Open(const std::string& path);
  // A new connection, non-blocking and closed on exec, or -1 when none is waiting.
  int Accept();
  // Stops listening and removes the socket's file.
  void Close();

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  // Clears the way for the bind: nothing there, or a stale socket of ours, removed.
  Status ClearPath();

  int fd_ = -1;
  std::string path_;
  // The file the bind created, so that Close() removes only that one.
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace electa::host
