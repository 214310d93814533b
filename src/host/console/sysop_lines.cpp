#include "host/console/sysop_lines.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "host/console/stderr_console.h"
#include "host/control_characters.h"

namespace electa::host {
namespace {

struct Route {
  int log_fd = -1;
  bool started = false;
  bool standard_error = true;
  bool holding = false;
  std::string held;
};

Route& TheRoute() {
  static Route route;
  return route;
}

void ToStandardError(const std::string& line) {
  Route& route = TheRoute();
  if (!route.standard_error) return;
  if (route.holding) {
    route.held += line;
    return;
  }
  WriteAll(STDERR_FILENO, line);
}

// In one write, as the call lines are, so that nodes sharing the log never mix their lines;
// with the time, since one log serves every node. False when the log did not take it.
bool ToLog(int fd, const std::string& line) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char when[32] = "";
  if (localtime_r(&now, &local) != nullptr) std::strftime(when, sizeof when, "%F %T ", &local);
  const std::string stamped = when + line;
  ssize_t written;
  do {
    written = write(fd, stamped.data(), stamped.size());
  } while (written < 0 && errno == EINTR);
  return written == ssize_t(stamped.size());
}

}  // namespace

void Complain(std::string_view text) {
  const std::string line = "electa: " + ShownSafely(text) + "\n";
  Route& route = TheRoute();
  const bool logged = route.log_fd >= 0 && ToLog(route.log_fd, line);
  if (logged && route.started) return;
  ToStandardError(line);
}

void ComplainOnStandardError(std::string_view text) {
  ToStandardError("electa: " + ShownSafely(text) + "\n");
}

void SysopLinesToLog(int fd) {
  TheRoute().log_fd = fd;
}

void SysopLinesStarted() {
  TheRoute().started = true;
}

void SysopLinesOffStandardError() {
  TheRoute().standard_error = false;
}

void HoldSysopLines() {
  TheRoute().holding = true;
}

void ReleaseSysopLines() {
  Route& route = TheRoute();
  route.holding = false;
  if (route.standard_error) WriteAll(STDERR_FILENO, route.held);
  route.held.clear();
}

}  // namespace electa::host
