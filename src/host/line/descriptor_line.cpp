#include "host/line/descriptor_line.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host/host_clock.h"

namespace electa::host {
namespace {

// How long a closed call waits for the caller's side to close too.
constexpr int kLingerMs = 1000;

// A socket closed while bytes from the caller lie unread in it is reset rather than closed,
// and a reset throws away what the door last sent that has not reached the caller yet. So the
// door's side ends first, after all it sent, and what the caller still sends is read and
// dropped until the caller closes too (telnet clients do at once) or the wait is over.
void CloseSocketGently(int fd) {
  if (shutdown(fd, SHUT_WR) == 0) {
    const int64_t give_up = HostClock::MonotonicMicros() + int64_t(kLingerMs) * 1000;
    for (int64_t left; (left = give_up - HostClock::MonotonicMicros()) > 0;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, int(left / 1000) + 1) <= 0) break;
      char buffer[4096];
      if (read(fd, buffer, sizeof buffer) <= 0) break;
    }
  }
  close(fd);
}

}  // namespace

DescriptorLine::DescriptorLine(int read_fd, int write_fd, Ownership ownership,
                               const volatile sig_atomic_t* hangup)
    : line_(std::make_unique<FdLine>(read_fd, write_fd, hangup)), ownership_(ownership) {
  set_changes(line_->changes());
}

DescriptorLine::~DescriptorLine() {
  const int read_fd = line_->read_fd(), write_fd = line_->write_fd();
  // The FdLine puts the descriptors' flags back first, while they are still open.
  line_.reset();
  if (ownership_ != Ownership::kOwned) return;
  CloseSocketGently(read_fd);
  if (write_fd != read_fd) close(write_fd);
}

}  // namespace electa::host
