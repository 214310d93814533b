// The voter check on a large voter list, in-process, beside grep in the C locale on the same file:
// prints the figures, never judges them.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine.h"
#include "poll/poll_files.h"
#include "runtime/runtime.h"
#include "terminal/door.h"

namespace {

// Every call returns the same moment, so the time of day cannot vary between rounds or runs.
class StillClock : public electa::platform::Clock {
 public:
  electa::platform::MachineTime Now() override {
    return electa::platform::FromCivil(2026, 12, 20, 12, 0, 0);
  }
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int names = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  const std::string folder =
      (std::filesystem::temp_directory_path() / "electa-voter-check").string();
  std::filesystem::create_directories(folder);
  {
    // The inner scope closes the stream, so all names are flushed to the file before anything
    // reads it.
    std::ofstream list(folder + "/ELECTA.USR", std::ios::binary);
    for (int i = 0; i < names; ++i)
      list << "VOTER NUMBER " << i << "\r\n";
  }
  // Declared before the machine, which is wired to its address, so it is destroyed after it.
  StillClock clock;
  electa::platform::Wiring wiring;
  wiring.clock = &clock;
  electa::platform::MachineConfig config;
  config.working_folder = folder;
  electa::platform::Machine machine(config, wiring);
  electa::runtime::Runtime rt(machine, "");
  electa::terminal::Door door(machine, rt);

  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    // Every generated line starts with VOTER NUMBER, so this name is absent and no early match can
    // shorten the search.
    const bool found = electa::poll::HasVoted(door, "Nobody Listed");
    best = std::min(best, Seconds(start));
    if (found) std::puts("unexpected match");
  }
  double grep_best = 1e9;
  const std::string grep =
      "LC_ALL=C grep -c -i -x 'NOBODY LISTED' " + folder + "/ELECTA.USR >/dev/null";
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    // grep exits with 1 when nothing matches, so a positive status is expected here; only a
    // negative one is reported.
    if (std::system(grep.c_str()) < 0) std::puts("grep did not run");
    // This time includes starting the shell and grep, while the door was built before its own
    // rounds began.
    grep_best = std::min(grep_best, Seconds(start));
  }
  // A ratio below 1 means the in-process check was faster: 20 ms against 40 ms prints 0.50.
  std::printf("voter check, %d names: %.1f ms; LC_ALL=C grep -c -i -x: %.1f ms; ratio %.2f\n",
              names, best * 1e3, grep_best * 1e3, best / grep_best);
  std::filesystem::remove_all(folder);
  return 0;
}
