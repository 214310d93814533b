// Test versions of the outside world: a clock the test moves, a waiter that moves it instead
// of sleeping, a scripted line side, scripted keys, and recorders for the screen, the
// speaker, the console copy and the shell.
#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/wiring.h"

namespace electa::testing {

using platform::MachineTime;

class FakeClock : public platform::Clock {
 public:
  explicit FakeClock(MachineTime start = platform::FromCivil(2026, 12, 20, 12, 0, 0))
      : now_(start) {}
  // Each reading moves the clock on by `step_per_reading`, as real time passes while a
  // program spins on a port: a loop that waits on the timer then ends as on a real PC.
  MachineTime Now() override {
    const MachineTime now = now_;
    now_ += step_per_reading;
    return now;
  }
  int boundaries_per_reading() const override { return shared_readings; }
  void Set(MachineTime t) { now_ = t; }
  void Advance(MachineTime micros) { now_ += micros; }
  void AdvanceSeconds(double s) { now_ += MachineTime(s * 1e6); }
  MachineTime step_per_reading = 0;
  // Boundaries that may share one reading, as the host's clock lets them.
  int shared_readings = 1;

 private:
  MachineTime now_;
};

// Moves the fake clock to the deadline (or to the next event the test scheduled, if
// earlier) instead of sleeping, then runs whatever the test wants done at that moment.
class FakeWaiter : public platform::IdleWaiter {
 public:
  explicit FakeWaiter(FakeClock& clock) : clock_(clock) {}
  void WaitUntil(MachineTime until) override;

  // Called on every wait, after the clock moved; may schedule an earlier wake-up.
  std::function<void()> on_wait;
  // When set and earlier than the deadline, the clock stops there instead.
  MachineTime next_event = LLONG_MAX;
  int waits = 0;
  // A guard against a program that waits forever: past this machine time a wait throws.
  MachineTime give_up_at = LLONG_MAX;

 private:
  FakeClock& clock_;
};

class FakeLine : public platform::LineSide {
 public:
  bool TakeByte(uint8_t& byte) override;
  bool PutByte(uint8_t byte) override;
  platform::ModemInputs Inputs() override {
    ++lookups;
    return inputs;
  }
  void SetOutputs(bool dtr_on, bool rts_on) override { dtr = dtr_on, rts = rts_on; }
  void SetLineSettings(const platform::LineSettings& s) override { settings = s; }
  void Flush() override { ++flushes; }
  void FlushOutput() override { ++output_flushes; }

  void Send(const std::string& bytes) {
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
  }
  // From now on the line keeps a count of its changes, as the host's lines do, and the UART
  // asks it only when the count moves: a test changes `incoming` or `inputs`, then Note()s.
  void KeepChangeCount() { set_changes(&changes); }
  void Note() { changes.Note(); }
  platform::LineChanges changes;
  int takes = 0;    // TakeByte calls
  int lookups = 0;  // Inputs calls

  std::deque<uint8_t> incoming;  // what the caller sends, not yet taken by the UART
  std::string received;          // every byte the caller received
  platform::ModemInputs inputs;
  size_t accept_limit = SIZE_MAX;  // bytes the line takes before it refuses (backpressure)
  bool dtr = false, rts = false;
  platform::LineSettings settings;
  int flushes = 0;         // with a look for input
  int output_flushes = 0;  // without
  // Called after each received byte, so a script can react to what the caller saw.
  std::function<void()> on_receive;
};

class FakeKeys : public platform::KeySource {
 public:
  bool TakeKey(platform::PcKey& key) override;
  void Type(const std::string& text);  // ordinary keys
  void Press(uint8_t ascii, uint8_t scan) { keys.push_back({ascii, scan}); }
  std::deque<platform::PcKey> keys;
};

class RecordingDisplay : public platform::Display {
 public:
  void Present(const platform::ScreenImage& image) override;
  int presents = 0;
  std::string last_cells;  // 4000 bytes
};

class RecordingSpeaker : public platform::Speaker {
 public:
  void Tone(uint32_t hz) override { tones.push_back(hz); }
  std::vector<uint32_t> tones;
};

class RecordingConsole : public platform::ConsoleSink {
 public:
  void ConsoleText(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// The notices, with the machine time each came at when a clock is given.
class RecordingNotices : public platform::NoticeSink {
 public:
  void Notice(std::string_view text) override {
    lines.emplace_back(text);
    if (clock) times.push_back(clock->Now());
  }
  std::vector<std::string> lines;
  std::vector<MachineTime> times;
  platform::Clock* clock = nullptr;
};

class RecordingCallLog : public platform::CallLog {
 public:
  void CallEnded(const platform::CallSummary& call) override { calls.push_back(call); }
  std::vector<platform::CallSummary> calls;
};

class FakeShell : public platform::ShellRunner {
 public:
  int RunShell(const std::string& command) override;
  std::vector<std::string> commands;
  std::function<void()> while_running;  // what happens in the world while the shell runs
  int exit_status = 0;
};

// A PC with fake devices around it. Lines are attached by the test before Build().
struct TestPc {
  TestPc();
  // Builds the machine; `com` lists (base, irq) for each FakeLine in `lines`.
  platform::Machine& Build(platform::MachineConfig config = {});
  // A fake line for a UART at base/irq, created on first use (before Build()).
  FakeLine& Line(uint16_t base = 0x3F8, int irq = 4);

  FakeClock clock;
  FakeWaiter waiter{clock};
  FakeKeys keys;
  RecordingDisplay display;
  RecordingSpeaker speaker;
  RecordingConsole console;
  RecordingNotices notices;
  RecordingCallLog call_log;
  FakeShell shell;
  std::vector<std::unique_ptr<FakeLine>> lines;
  std::vector<platform::UartConfig> uart_configs;
  std::unique_ptr<platform::Machine> machine;
};

}  // namespace electa::testing
