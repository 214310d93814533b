// How soon a byte from the caller reaches the program: a UART on an fd: line side over a
// socketpair, a program loop that polls the line status register for data ready while it
// reads the clock (so it goes idle and the host waits in poll()), and a caller that sends
// one byte at a time at random moments. Prints the median and 99th percentile latency.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "host/host_clock.h"
#include "host/host_waiter.h"
#include "host/line/fd_line.h"
#include "host/signals.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
  using namespace electa;
  const int count = argc > 1 ? std::atoi(argv[1]) : 200;
  constexpr uint16_t kBase = 0x3F8;
  constexpr uint8_t kLineStatus = 5, kDataReady = 0x01;

  host::InstallSignalHandlers();
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 1;
  host::HostClock clock;
  host::HostWaiter waiter(clock, host::SignalWakeFd());
  host::FdLine line(fds[0], fds[0], host::HangupFlag());
  waiter.Add(&line);
  platform::Wiring wiring;
  wiring.clock = &clock;
  wiring.waiter = &waiter;
  platform::MachineConfig config;
  config.uarts.push_back({kBase, 4, &line});
  platform::Machine machine(config, wiring);
  if (machine.In(kBase + kLineStatus) == 0xFF) {
    std::printf("stream latency: no UART model in this build (its status reads FFh)\n");
    return 0;
  }

  std::vector<int64_t> sent_at(size_t(count), 0);
  std::atomic<int> seen{0};
  std::thread caller([&] {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause_us(2'000, 8'000);
    for (int i = 0; i < count; ++i) {
      // Long enough for the program to go idle and the host to sleep in poll().
      std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
      sent_at[size_t(i)] = host::HostClock::MonotonicMicros();
      const uint8_t byte = uint8_t(i);
      if (write(fds[1], &byte, 1) != 1) return;
      while (seen.load() <= i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });

  std::vector<int64_t> latency;
  const uint64_t waits_before = machine.host_waits();
  while (int(latency.size()) < count) {
    if (machine.In(kBase + kLineStatus) & kDataReady) {
      const int64_t now = host::HostClock::MonotonicMicros();
      const int i = int(latency.size());
      (void)machine.In(kBase);  // the byte itself
      latency.push_back(now - sent_at[size_t(i)]);
      seen.store(i + 1);
    }
    machine.ReadClock();
  }
  caller.join();
  std::sort(latency.begin(), latency.end());
  auto at = [&](double q) { return double(latency[size_t(q * double(latency.size() - 1))]); };
  std::printf("stream latency over %d bytes, one at a time:\n", count);
  std::printf("  median   %.0f us (target below 1000 us)\n", at(0.5));
  std::printf("  p99      %.0f us\n", at(0.99));
  std::printf("  max      %.0f us\n", double(latency.back()));
  std::printf("  host waits during the run: %llu\n",
              (unsigned long long)(machine.host_waits() - waits_before));
  close(fds[1]);
  return 0;
}
