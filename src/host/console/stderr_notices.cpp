#include "host/console/stderr_notices.h"

#include <unistd.h>

#include "host/console/stderr_console.h"
#include "host/control_characters.h"
#include "host/cp437.h"

namespace electa::host {

void StderrNotices::Notice(std::string_view cp437) {
  const std::string line = "electa: " + ShownSafely(Cp437ToUtf8(cp437)) + "\n";
  if (holding_) {
    held_ += line;
  } else {
    WriteAll(STDERR_FILENO, line);
  }
}

void StderrNotices::Release() {
  holding_ = false;
  WriteAll(STDERR_FILENO, held_);
  held_.clear();
}

}  // namespace electa::host
