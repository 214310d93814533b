// The door's notices for whoever started it, each one line "electa: TEXT" for the sysop
// (see sysop_lines.h for where it goes). While the local screen holds the terminal they
// wait, or the screen would swallow them, and come out when the terminal is back.
#pragma once

#include <string>

#include "platform/wiring.h"

namespace electa::host {

class StderrNotices : public platform::NoticeSink {
 public:
  void Notice(std::string_view cp437) override;
  // From now on notices wait for Release.
  void Hold();
  // The notices that waited, and every later one at once.
  void Release();
};

}  // namespace electa::host
