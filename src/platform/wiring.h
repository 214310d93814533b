// The small interfaces through which the emulated PC reaches the outside world. The host
// implements them for real, the tests as fakes; a null pointer in Wiring gets a null device.
// The platform knows nothing of Linux beyond these.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine_time.h"

namespace electa::platform {

// The clock the PC reads its date and time from.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual MachineTime Now() = 0;
  // How many instruction boundaries in a row that do nothing but emulate may share one
  // reading. A host clock whose reading costs as much as a boundary says more than one; a
  // clock that tests move by hand says one, so that every boundary sees each move.
  virtual int boundaries_per_reading() const { return 1; }
};

// Called when the program keeps polling and nothing can move: sleep until something from
// outside may have happened (a byte, a key, a modem line change, room to send) or until the
// machine clock reaches `until`, whichever comes first. A fake clock moves instead.
class IdleWaiter {
 public:
  virtual ~IdleWaiter() = default;
  virtual void WaitUntil(MachineTime until) = 0;
  // The same, ending also when descriptor `fd` becomes readable (a file a lock's holder
  // closes as it lets go). A waiter that does not watch descriptors waits as WaitUntil does.
  virtual void WaitUntilReadable(MachineTime until, int fd) {
    (void)fd;
    WaitUntil(until);
  }
  // True when the wait itself watches every line for input, so the machine need not read
  // them just before it waits.
  virtual bool watches_lines() const { return false; }
};

// The modem lines a UART reads.
struct ModemInputs {
  bool dcd = true;  // carrier detect
  bool cts = true;  // clear to send
  bool dsr = true;  // data set ready
  bool ri = false;  // ring indicator
  bool operator==(const ModemInputs&) const = default;
};

// What the program has programmed into a UART, for a line side that is a real serial line.
struct LineSettings {
  uint16_t divisor = 12;  // 115200 / divisor bits per second; 0 reads as 65536
  int data_bits = 8;
  char parity = 'N';  // N, O, E, M (mark) or S (space)
  int stop_bits = 1;
  bool break_on = false;
  bool operator==(const LineSettings&) const = default;
};

// A count a line side moves whenever a byte may have arrived for the UART or a modem input
// may have changed, so that the UART need not ask the line at every instruction boundary
// while the count stands. A flag that a signal handler sets (a hang-up) can be part of it.
// Line sides that wrap another share its count and move it for their own changes too.
class LineChanges {
 public:
  void Note() { ++count_; }
  void Watch(const volatile std::sig_atomic_t* flag) { flag_ = flag; }
  uint64_t count() const { return count_ + (flag_ ? uint64_t(*flag_ != 0) : 0); }

 private:
  uint64_t count_ = 0;
  const volatile std::sig_atomic_t* flag_ = nullptr;
};

// The far side of a UART: the caller's connection.
class LineSide {
 public:
  virtual ~LineSide() = default;
  // A received byte, if one is waiting. The UART takes one at a time, as the program reads
  // them, so nothing is lost between the line and the receiver.
  virtual bool TakeByte(uint8_t& byte) = 0;
  // Offers a byte to send. False means the line cannot take it now: the UART keeps it and
  // stays busy (backpressure), and offers it again later.
  virtual bool PutByte(uint8_t byte) = 0;
  virtual ModemInputs Inputs() = 0;
  virtual void SetOutputs(bool /*dtr*/, bool /*rts*/) {}
  virtual void SetLineSettings(const LineSettings& /*settings*/) {}
  // The program has started to wait, or a timer tick passed: let batched bytes leave.
  virtual void Flush() {}
  // As Flush(), but without looking for new input: for the timer ticks owed from a wait,
  // which come right after the wait has looked at every line.
  virtual void FlushOutput() { Flush(); }

  // False once the line will never give a byte again (another port owns the stream it
  // shares), so the UART need not ask at every boundary.
  bool may_receive() const { return may_receive_; }
  // The count of this line's changes, or null for a line that keeps none and is asked at every
  // boundary.
  LineChanges* changes() const { return changes_; }

 protected:
  void set_may_receive(bool may) { may_receive_ = may; }
  void set_changes(LineChanges* changes) { changes_ = changes; }
  void NoteChange() {
    if (changes_) changes_->Note();
  }

 private:
  bool may_receive_ = true;
  LineChanges* changes_ = nullptr;
};

// One key from the PC keyboard as the BIOS reports it: the character code (0 for function
// and Alt keys) and the scan code.
struct PcKey {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  bool operator==(const PcKey&) const = default;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual bool TakeKey(PcKey& key) = 0;
};

// The text screen as the adapter shows it: 80 x 25 cells of character and attribute.
struct ScreenImage {
  const uint8_t* cells = nullptr;  // 4000 bytes
  int cursor_row = 0;              // 0-based
  int cursor_col = 0;
  bool cursor_visible = true;
  bool monochrome = false;
};

class Display {
 public:
  virtual ~Display() = default;
  virtual void Present(const ScreenImage& image) = 0;
};

// The PC speaker: a tone of the given frequency, or silence for 0.
class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Tone(uint32_t hz) = 0;
};

// Runs the command processor for the sysop, with the local terminal given to it, and waits
// until it ends. `command` is empty for an interactive shell. Returns its exit status.
class ShellRunner {
 public:
  virtual ~ShellRunner() = default;
  virtual int RunShell(const std::string& command) = 0;
};

// A copy of what the program prints on its console, for a door with no local screen
// (the host sends it to standard error, where a board's log finds it).
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual void ConsoleText(std::string_view cp437) = 0;
};

// A word for whoever started the program, apart from what the PC shows: the host writes each
// as one line "electa: TEXT" on standard error, where a board's log finds it, or into the
// sysop's own log.
class NoticeSink {
 public:
  virtual ~NoticeSink() = default;
  virtual void Notice(std::string_view text) = 0;
};

// What the program settles about its call that the host acts on. Without one, a local
// call counts as having a keyboard.
class CallObserver {
 public:
  virtual ~CallObserver() = default;
  // The caller is at the local keyboard (a local call) or on a serial line; said once, before
  // the program first reads a key. Answers whether anyone can type at the local keyboard.
  virtual bool CallSettled(bool local) = 0;
  // The program looked for its caller's UART and found none: COM`com_port`, at `address`
  // and interrupt line `irq` when its options moved it there (0 for the standard place).
  virtual void NoUartFor(int com_port, uint16_t address, int irq) = 0;
};

// What the sysop's call log keeps of one call.
struct CallSummary {
  MachineTime started = 0;  // the PC's clock when the program started, and when it ended
  MachineTime ended = 0;
  int node = 0;
  std::string caller;  // the name as the voter list has it; empty when it is not known
  bool local = false;  // a call at the local keyboard, with no caller on a line
  int port = 0;        // the COM port the drop file names; 0 before it is read
  std::string ending;  // how the call ended: "voted for 2", "carrier lost", ...
};

// The sysop's call log: the host appends each call to it when the sysop keeps one.
class CallLog {
 public:
  virtual ~CallLog() = default;
  virtual void CallEnded(const CallSummary& call) = 0;
};

struct Wiring {
  Clock* clock = nullptr;  // required
  IdleWaiter* waiter = nullptr;
  KeySource* keys = nullptr;
  Display* display = nullptr;
  Speaker* speaker = nullptr;
  ShellRunner* shell = nullptr;
  ConsoleSink* console = nullptr;
  NoticeSink* notices = nullptr;
  CallObserver* call = nullptr;
  CallLog* call_log = nullptr;
};

}  // namespace electa::platform
