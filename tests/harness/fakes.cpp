/*
 * Drives a program on fake devices without real time passing. The program's idle waits reach the
 * waiter, which moves the clock and calls back into the test, and bytes put on a line call back as
 * they arrive. A test adds its lines first, then builds the machine that uses them.
 */
#include "harness/fakes.h"

#include <stdexcept>

namespace electa::testing {

// The clock never moves back: a deadline already past leaves it where it is, yet the hook still
// runs. The limit is checked first, so a wait that passes it throws without running the hook.
void FakeWaiter::WaitUntil(MachineTime until) {
  ++waits;
  MachineTime target = until < next_event ? until : next_event;
  if (target > clock_.Now()) clock_.Set(target);
  if (clock_.Now() > give_up_at) throw std::runtime_error("the program waits forever");
  if (on_wait) on_wait();
}

bool FakeLine::TakeByte(uint8_t& byte) {
  ++takes;
  if (incoming.empty()) return false;
  byte = incoming.front();
  incoming.pop_front();
  return true;
}

bool FakeLine::PutByte(uint8_t byte) {
  if (accept_limit == 0) return false;
  if (accept_limit != SIZE_MAX) --accept_limit;
  received.push_back(char(byte));
  if (on_receive) on_receive();
  return true;
}

bool FakeKeys::TakeKey(platform::PcKey& key) {
  if (keys.empty()) return false;
  key = keys.front();
  keys.pop_front();
  return true;
}

void FakeKeys::Type(const std::string& text) {
  for (char c : text)
    keys.push_back({uint8_t(c), 0});
}

void RecordingDisplay::Present(const platform::ScreenImage& image) {
  ++presents;
  last_cells.assign(reinterpret_cast<const char*>(image.cells), 4000);
}

int FakeShell::RunShell(const std::string& command) {
  commands.push_back(command);
  if (while_running) while_running();
  return exit_status;
}

TestPc::TestPc() {
  notices.clock = &clock;
}

FakeLine& TestPc::Line(uint16_t base, int irq) {
  for (size_t i = 0; i < uart_configs.size(); ++i) {
    if (uart_configs[i].base == base) return *lines[i];
  }
  // Each line has its own allocation, so references handed out earlier stay valid when the vector
  // grows.
  lines.push_back(std::make_unique<FakeLine>());
  uart_configs.push_back({base, irq, lines.back().get()});
  return *lines.back();
}

platform::Machine& TestPc::Build(platform::MachineConfig config) {
  config.uarts = uart_configs;
  platform::Wiring wiring;
  wiring.clock = &clock;
  wiring.waiter = &waiter;
  wiring.keys = &keys;
  wiring.display = &display;
  wiring.speaker = &speaker;
  wiring.shell = &shell;
  wiring.console = &console;
  wiring.notices = &notices;
  wiring.call_log = &call_log;
  machine = std::make_unique<platform::Machine>(std::move(config), wiring);
  return *machine;
}

}  // namespace electa::testing
