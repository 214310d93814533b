#include "host/console/stderr_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "host/control_characters.h"
#include "host/cp437.h"

namespace electa::host {

void WriteAll(int fd, std::string_view text) {
  // A log that does not take its text within a second loses it rather than stall the call.
  constexpr int kPatienceMs = 1000;
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(size_t(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, kPatienceMs) <= 0) return;
    } else {
      return;
    }
  }
}

void StderrConsole::ConsoleText(std::string_view cp437) {
  WriteAll(fd_, Cp437ToUtf8(cp437));
}

}  // namespace electa::host
