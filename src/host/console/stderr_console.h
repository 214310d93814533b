// Without a local screen, what the program prints on its console (the start-up messages)
// goes to standard error as UTF-8, where a board's log finds it.
#pragma once

#include "platform/wiring.h"

namespace electa::host {

class StderrConsole : public platform::ConsoleSink {
 public:
  explicit StderrConsole(int fd = 2) : fd_(fd) {}
  void ConsoleText(std::string_view cp437) override;

 private:
  int fd_;
};

// Writes all of `text`, waiting a little for a descriptor that another part of the program
// made non-blocking (standard error often shares its open file with standard output).
void WriteAll(int fd, std::string_view text);

}  // namespace electa::host
