#include "host/standard_fds.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace electa::host {
namespace {

bool closed_at_start[3] = {false, false, false};

// Which of the three are closed: one poll(2) asks for all of them (a closed one is
// POLLNVAL), else each is asked on its own.
void FindClosed(bool (&closed)[3]) {
  pollfd fds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  int n;
  do {
    n = poll(fds, 3, 0);
  } while (n < 0 && errno == EINTR);
  for (int fd = 0; fd < 3; ++fd) {
    closed[fd] =
        n >= 0 ? (fds[fd].revents & POLLNVAL) != 0 : fcntl(fd, F_GETFD) == -1 && errno == EBADF;
  }
}

}  // namespace

void OpenClosedStandardDescriptors() {
  bool closed[3];
  FindClosed(closed);
  for (int fd = 0; fd < 3; ++fd) {
    if (!closed[fd]) continue;
    closed_at_start[fd] = true;
    // The lowest free number: this one, as the lower ones are open by now.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

bool StandardDescriptorWasClosed(int fd) {
  return fd >= 0 && fd < 3 && closed_at_start[fd];
}

void CloseDescriptorsForChild() {
  if (close_range(3, ~0U, 0) == 0) return;
  // A kernel without close_range(): every number the process may hold.
  const long most = sysconf(_SC_OPEN_MAX);
  for (long fd = 3; fd < (most > 0 ? most : 1024); ++fd)
    close(int(fd));
}

}  // namespace electa::host
