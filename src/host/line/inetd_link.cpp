/*
 * Moves the caller's socket from standard input to a descriptor of its own and wraps that in an
 * owning DescriptorLine. The socket checks come before any descriptor changes, so their errors
 * leave the process as it was. The copy is made before the standard descriptors are redirected,
 * since it then keeps the connection open.
 */
#include "host/line/inetd_link.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/line/descriptor_line.h"
#include "host/line/tcp_link.h"

namespace electa::host {
namespace {

// A descriptor that fstat() rejects, such as a closed one, counts as different and is left alone.
bool SameFile(int fd, const struct stat& other) {
  struct stat st {};
  return fstat(fd, &st) == 0 && st.st_dev == other.st_dev && st.st_ino == other.st_ino;
}

}  // namespace

Result<std::unique_ptr<StreamLine>> OpenInetdLine(const volatile sig_atomic_t* hangup) {
  constexpr const char* kHow =
      " (inetd, or a systemd socket unit with Accept=yes, hands the "
      "caller's connection over there)";
  struct stat socket_st {};
  if (fstat(STDIN_FILENO, &socket_st) != 0 || !S_ISSOCK(socket_st.st_mode)) {
    return Error{std::string("standard input is not a socket") + kHow};
  }
  int type = 0;
  socklen_t size = sizeof type;
  sockaddr_storage peer{};
  socklen_t peer_size = sizeof peer;
  if (getsockopt(STDIN_FILENO, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM ||
      getpeername(STDIN_FILENO, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) {
    return Error{std::string("standard input is no connected stream socket") + kHow};
  }
  // Numbering from 3 keeps the copy off a standard descriptor that happens to be closed.
  const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd < 0 || null_fd < 0) {
    if (fd >= 0) close(fd);
    if (null_fd >= 0) close(null_fd);
    return Error{"cannot take over standard input's socket"};
  }
  for (int n : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (SameFile(n, socket_st)) dup2(null_fd, n);
  }
  close(null_fd);
  SendWithoutDelay(fd);
  return std::unique_ptr<StreamLine>(
      std::make_unique<DescriptorLine>(fd, fd, DescriptorLine::Ownership::kOwned, hangup));
}

}  // namespace electa::host
