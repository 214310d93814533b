/*
 * Creates, guards and removes the socket file on which the door listens, and answers who may
 * connect to whom. Open() checks the path, clears away a stale socket, binds, notes which file
 * that made, and only then listens. Close() uses the noted device and inode to remove that file
 * and no other. While the socket is open its path is also registered for removal in an emergency,
 * so both ways of ending must be kept in step.
 */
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

std::string Reason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Whether some process accepts connections at the socket file `path`.
bool SomeoneListens(const sockaddr_un& address, int& error) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) {
    error = errno;
    return false;
  }
  const int r = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // Taken before close(), which may change errno; the caller decides by this value whether the
  // socket is stale.
  error = r == 0 ? 0 : errno;
  close(probe);
  return r == 0;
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

bool PeerUid(int fd, uid_t& uid) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      length != sizeof credentials) {
    return false;
  }
  uid = credentials.uid;
  return true;
}

// The checks go from the file's type to its owner to a trial connection, and the file is removed
// only when the three agree. On false, `error` says which one stopped it.
bool ConsoleSocket::ClearPath(std::string& error) {
  struct stat st {};
  // lstat() looks at a symbolic link itself, so a link to a socket is turned away as not being
  // one.
  if (lstat(path_.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    error = Reason("cannot look at the path");
    return false;
  }
  if (!S_ISSOCK(st.st_mode)) {
    error = "exists and is not a socket; it is left alone";
    return false;
  }
  if (st.st_uid != geteuid()) {
    error = "is another user's socket";
    return false;
  }
  sockaddr_un address;
  Address(path_, address);
  int connect_error = 0;
  if (SomeoneListens(address, connect_error)) {
    error = "another door serves its console there";
    return false;
  }
  // Refused: the socket of a door that ended without removing it.
  if (connect_error != ECONNREFUSED) {
    // Reason() reads errno, which other calls may have changed since the connection failed.
    errno = connect_error;
    error = Reason("cannot tell whether the socket there is in use");
    return false;
  }
  // ENOENT is no failure: the file went away by itself in the meantime, and the path is free as
  // wanted.
  if (unlink(path_.c_str()) != 0 && errno != ENOENT) {
    error = Reason("cannot remove the stale socket");
    return false;
  }
  return true;
}

bool ConsoleSocket::Open(const std::string& path, std::string& error) {
  // Must come before path_ changes, because Close() finds the earlier socket's file by it.
  Close();
  path_ = path;
  sockaddr_un address;
  if (!Address(path_, address)) {
    error = "the path must be 1 to " + std::to_string(sizeof address.sun_path - 1) + " bytes";
    return false;
  }
  if (!ClearPath(error)) return false;
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error = Reason("socket");
    return false;
  }
  // The file is born owner-only: read and write for us, nothing for anyone else.
  const mode_t saved_umask = umask(0177);
  const int bound = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // Kept for the message before another call can change it. The umask belongs to the whole
  // process, so it is put back at once, whether or not the bind worked.
  const int bind_errno = errno;
  umask(saved_umask);
  if (bound != 0) {
    errno = bind_errno;
    error = Reason("bind");
    // Not Close(): nothing at the path is ours yet, and no emergency path has been set.
    close(fd_);
    fd_ = -1;
    return false;
  }
  struct stat st {};
  // If this fails, the device and inode keep their earlier values, and Close() goes by those.
  if (lstat(path_.c_str(), &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  SetEmergencyRemovePath(AbsolutePath(path_));
  if (chmod(path_.c_str(), 0600) != 0) {
    // The message is made before Close(), whose own calls could replace errno.
    error = Reason("chmod");
    Close();
    return false;
  }
  // Until this call connections are refused, so the mode is settled before the first one can
  // succeed.
  if (listen(fd_, kBacklog) != 0) {
    error = Reason("listen");
    Close();
    return false;
  }
  return true;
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
