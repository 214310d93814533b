// The door's notices for whoever started it, each one line "electa: TEXT" on standard error.
// While the local screen holds the terminal they wait, or the screen would swallow them, and
// come out when the terminal is back.
#pragma once

#include <string>

#include "platform/wiring.h"

namespace electa::host {

class StderrNotices : public platform::NoticeSink {
 public:
  void Notice(std::string_view cp437) override;
  // From now on notices wait for Release.
  void Hold() { holding_ = true; }
  // The notices that waited, and every later one at once.
  void Release();

 private:
  bool holding_ = false;
  std::string held_;
};

}  // namespace electa::host
