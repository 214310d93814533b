#include "host/console_socket/console_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/signals.h"

namespace electa::host {
namespace {

constexpr int kBacklog = 8;

bool Address(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // The path must leave room for the closing zero, which the clearing above has already put there:
  // with a field of 108 bytes, 107 are the most.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// Whether some process accepts connections at the socket file `path`: false when the
// connection is refused, which a socket whose door has gone does.
Result<bool> SomeoneListens(const sockaddr_un& address) {
  constexpr std::string_view kUnknown = "cannot tell whether the socket there is in use";
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return SystemError(kUnknown, errno);
  const int r = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int cause = r == 0 ? 0 : errno;
  close(probe);
  if (r == 0) return true;
  if (cause == ECONNREFUSED) return false;
  return SystemError(kUnknown, cause);
}

// The handler that removes the socket in an emergency must not depend on the working
// folder staying what it was.
std::string AbsolutePath(const std::string& path) {
  if (path.starts_with('/')) return path;
  char folder[4096];
  // Without a known folder the path stays relative, which works as long as the folder does not
  // change.
  if (!getcwd(folder, sizeof folder)) return path;
  return std::string(folder) + "/" + path;
}

}  // namespace

bool PeerMayAttach(uid_t peer, uid_t door) {
  return peer == door || peer == 0;
}

bool ViewerMayAttachTo(uid_t door, uid_t viewer) {
  return door == viewer;
}

Result<uid_t> PeerUid(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  constexpr const char* kUnreadable = "the peer's credentials cannot be read";
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
    return Error{kUnreadable, errno};
  }
  if (length != sizeof credentials) return Error{kUnreadable};
  return credentials.uid;
}

Status ConsoleSocket::ClearPath() {
  struct stat st {};
  if (lstat(path_.c_str(), &st) != 0) {
    if (errno == ENOENT) return Status();
    return SystemError("cannot look at the path", errno);
  }
  if (!S_ISSOCK(st.st_mode)) return Error{"exists and is not a socket; it is left alone"};
  if (st.st_uid != geteuid()) return Error{"is another user's socket"};
  sockaddr_un address;
  Address(path_, address);
  const Result<bool> listens = SomeoneListens(address);
  if (!listens.ok()) return listens.error();
  if (*listens) return Error{"another door serves its console there"};
  // Refused: the socket of a door that ended without removing it.
  if (unlink(path_.c_str()) != 0 && errno != ENOENT) {
    return SystemError("cannot remove the stale socket", errno);
  }
  return Status();
}

Status ConsoleSocket::Open(const std::string& path) {
  Close();
  path_ = path;
  sockaddr_un address;
  if (!Address(path_, address)) {
    return Error{"the path must be 1 to " + std::to_string(sizeof address.sun_path - 1) + " bytes"};
  }
  if (const Status cleared = ClearPath(); !cleared.ok()) return cleared;
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return SystemError("socket", errno);
  // The file is born owner-only: read and write for us, nothing for anyone else.
  const mode_t saved_umask = umask(0177);
  const int bound = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int bind_errno = errno;
  umask(saved_umask);
  if (bound != 0) {
    close(fd_);
    fd_ = -1;
    return SystemError("bind", bind_errno);
  }
  struct stat st {};
  if (lstat(path_.c_str(), &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  SetEmergencyRemovePath(AbsolutePath(path_));
  if (chmod(path_.c_str(), 0600) != 0) {
    const Error failed = SystemError("chmod", errno);
    Close();
    return failed;
  }
  if (listen(fd_, kBacklog) != 0) {
    const Error failed = SystemError("listen", errno);
    Close();
    return failed;
  }
  return Status();
}

// A signal during the call is no answer, so it is repeated; other errors give -1 just as an empty
// queue does.
int ConsoleSocket::Accept() {
  if (fd_ < 0) return -1;
  int client;
  do {
    client = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (client < 0 && errno == EINTR);
  return client;
}

void ConsoleSocket::Close() {
  if (fd_ < 0) return;
  // Withdrawn before the file goes, so that a later emergency does not remove something else that
  // has taken the path.
  SetEmergencyRemovePath("");
  // Only the file we made: the path may have been given to something else meanwhile.
  struct stat st {};
  if (lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == device_ &&
      st.st_ino == inode_) {
    unlink(path_.c_str());
  }
  close(fd_);
  fd_ = -1;
}

}  // namespace electa::host
