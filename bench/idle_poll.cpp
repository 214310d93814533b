// What a door that waits for a key costs the host: a program that polls the keyboard
// through INT 16h 01h and reads the clock, on the real clock and idle waiter, for a while.
// Prints the processor time used as a share of one core and the host wake-ups per second.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "host/host_clock.h"
#include "host/host_waiter.h"
#include "host/signals.h"
#include "platform/machine.h"

namespace {

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace electa;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  host::InstallSignalHandlers();
  host::HostClock clock;
  host::HostWaiter waiter(clock, host::SignalWakeFd());
  platform::Wiring wiring;
  wiring.clock = &clock;
  wiring.waiter = &waiter;
  platform::Machine machine(platform::MachineConfig{}, wiring);
  const bool bios_keyboard = machine.RoutineName(machine.GetVector(0x16)) == "BIOS INT 16h";

  const double cpu_before = ProcessorSeconds();
  const int64_t start = host::HostClock::MonotonicMicros();
  const uint64_t waits_before = machine.host_waits();
  uint64_t polls = 0;
  while (host::HostClock::MonotonicMicros() - start < int64_t(seconds * 1e6)) {
    if (bios_keyboard) {
      platform::Registers regs;
      regs.ax = 0x0100;  // is a key there?
      machine.Int(0x16, regs);
    } else {
      machine.IdlePoll();
    }
    machine.ReadClock();
    ++polls;
  }
  const double wall = double(host::HostClock::MonotonicMicros() - start) / 1e6;
  const double cpu = ProcessorSeconds() - cpu_before;
  const uint64_t waits = machine.host_waits() - waits_before;
  std::printf("idle poll over %.1f s (%s):\n", wall,
              bios_keyboard ? "INT 16h 01h" : "Machine::IdlePoll, no BIOS keyboard");
  std::printf("  processor time   %.4f %% of one core (target below 0.1 %%)\n", 100.0 * cpu / wall);
  std::printf("  host wake-ups    %.2f per second (target at most 2)\n", double(waits) / wall);
  std::printf("  polls            %llu, %.0f per wake-up\n", (unsigned long long)polls,
              waits ? double(polls) / double(waits) : 0.0);
  std::printf("  poll() calls     %llu\n", (unsigned long long)waiter.polls());
  return 0;
}
