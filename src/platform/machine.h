// The emulated PC: memory, the port bus, the processor's interrupt flag and vector table,
// the interrupt controllers, the timer, and the devices the door touches.
//
// There are no threads. Interrupts are taken at instruction boundaries, which are every port
// access and every call into the platform (clock, keyboard, DOS, an explicit Pump()), so the
// interrupt side runs on the one main flow and every run is deterministic under a fake clock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine_time.h"
#include "platform/memory.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/port_device.h"
#include "platform/registers.h"
#include "platform/uart.h"
#include "platform/wiring.h"

namespace electa::platform {

class Bios;
class Dos;
class Keyboard;
class Video;

// An interrupt routine: called with the register block of the INT that reached it (hardware
// interrupts get a scratch block).
using InterruptRoutine = std::function<void(Registers&)>;

// Where a routine's work may reach: the host, or only the machine's memory and ports.
enum class RoutineReach { kHost, kMachine };

struct UartConfig {
  uint16_t base = 0x3F8;
  int irq = 4;
  LineSide* line = nullptr;
};

struct DriveMapping {
  char letter = 'C';
  std::string host_folder;
};

struct MachineConfig {
  bool monochrome = false;
  bool share_installed = true;  // the host has real file locking
  uint8_t dos_major = 5, dos_minor = 0;
  // System configuration (INT 15h C0h): an AT unless a PS/2 is wanted.
  uint8_t model = 0xFC, submodel = 0x01;
  std::vector<UartConfig> uarts;
  std::vector<DriveMapping> drives;  // C: is "/" unless given
  std::string working_folder;        // DOS's current directory; empty: the process's
};

class Machine {
 public:
  Machine(MachineConfig config, Wiring wiring);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Memory& memory() { return memory_; }
  const MachineConfig& config() const { return config_; }
  const Wiring& wiring() const { return wiring_; }

  // I/O ports. A port where nothing is wired reads FFh, as a floating bus does. Both sit
  // here, where a driver's service loop can take the boundary's quick path without a call.
  // The first UART's registers are reached without the port table, the rest through it.
  uint8_t In(uint16_t port) {
    Pump();
    const uint16_t offset = uint16_t(port - direct_uart_base_);
    if (offset < 8 && direct_uart_) return direct_uart_->Read(offset);
    PortDevice* device = DeviceAt(port);
    return device ? device->In(port) : 0xFF;
  }
  void Out(uint16_t port, uint8_t value) {
    const uint16_t offset = uint16_t(port - direct_uart_base_);
    if (offset < 8 && direct_uart_) {
      if (direct_uart_->Write(offset, value)) quiet_ = false;
    } else if (PortDevice* device = DeviceAt(port)) {
      if (device == &pic_) {
        pic_.Out(port, value);
      } else {
        device->Out(port, value);
        if (device == &pit_) quiet_ = false;  // the next tick may fall due at another time
      }
    }
    // The boundary follows the write, so a request it raised (a mask opened over a waiting
    // line, THRE re-enabled) is taken before the next instruction.
    Pump();
  }
  void MapPorts(uint16_t first, uint16_t count, PortDevice* device);

  // The processor's interrupt flag.
  void Cli() { interrupts_enabled_ = false; }
  void Sti() {
    interrupts_enabled_ = true;
    Pump();
  }
  bool interrupts_enabled() const { return interrupts_enabled_; }

  // Places a routine in memory and returns its address, for the vector table. A routine that
  // may wait or reach the host (a file, a line, the console) is followed by a fresh clock
  // reading and a look at every device; one that only moves the PC's own state is not.
  FarPtr InstallRoutine(InterruptRoutine routine, std::string name = {},
                        RoutineReach reach = RoutineReach::kHost);
  // The vector table at 0000:0000, read and written directly.
  FarPtr GetVector(uint8_t n) const;
  void SetVector(uint8_t n, FarPtr routine);
  // INT n: interrupts off for the routine, the flag restored after it (IRET).
  void Int(uint8_t n, Registers& regs);
  // PUSHF; CALL FAR routine: how a handler passes a call on to the one it replaced.
  void CallRoutine(FarPtr routine, Registers& regs);
  // The name given to the routine at an address, or empty.
  std::string RoutineName(FarPtr routine) const;

  // A device's interrupt request line, 0-15. On an AT, a card on bus line 2 reaches the
  // slave controller's line 9.
  void SetIrqLine(int line, bool level) { pic_.SetLine(line == 2 ? 9 : line, level); }

  // The clock as it stands, without a boundary.
  MachineTime Now() const;
  // The time at an instruction boundary: a fresh reading, or the last one while the clock
  // lets a run of boundaries share it and nothing since can have taken the host long.
  MachineTime BoundaryTime();
  // The next boundary reads the clock afresh: something may have taken the host a while.
  void ReadClockAfresh() { boundaries_on_reading_ = boundaries_per_reading_; }
  // A read of the clock by the program: a boundary, and a poll that found nothing new.
  MachineTime ReadClock();
  // An instruction boundary: devices catch up with the outside and pending interrupts are
  // taken. Most boundaries share the last full look's clock reading with nothing moved
  // since and nothing to take: those cost a count.
  [[gnu::always_inline]] void Pump() {
    if (LastLookStillHolds() && !(interrupts_enabled_ && pic_.HasPending())) {
      ++boundaries_on_reading_;
      return;
    }
    PumpFully();
  }
  // The program polled (keyboard, clock, a status) and nothing was there. After a run of
  // these with no activity between them the machine waits for the host instead of spinning.
  void IdlePoll();
  // Something moved (a byte, a key, output): the program is not idle.
  void NoteActivity() { idle_polls_ = 0; }
  // A device's state moved in a way the next boundary must look at.
  void NoteDeviceMoved() { quiet_ = false; }
  // A byte left a UART for its line.
  void NoteOutput() {
    idle_polls_ = 0;
    ++bytes_out_;
  }
  // Flush the lines, show the screen, sleep until the next whole second or an outside event.
  void WaitForHost();
  // The same with an earlier end of the sleep, for a program that tries again soon (a lock
  // another program holds) and has nothing else to wait for; it ends at once too when
  // descriptor `also` becomes readable (the lock's holder letting go), given one.
  void WaitForHostUntil(MachineTime until, int also = -1);
  // Lets the bytes that every UART's line has batched leave, and lets the lines look for
  // new input unless `output_only`.
  void FlushLines(bool output_only = false);
  // Shows the screen to the host display now.
  void PresentScreen();

  // The BIOS's own timer routines, INT 08h and INT 1Ch. While the two vectors still lead to
  // them, nothing the program can see comes between the ticks owed from a wait (no routine
  // of its own runs, and the timer's line in service holds every other line back), so they
  // come as one interrupt whose routine counts them all.
  void SetOwnTickRoutines(FarPtr timer, FarPtr user_tick) {
    own_timer_routine_ = timer;
    own_user_tick_routine_ = user_tick;
    own_tick_routines_ = true;
  }
  // The ticks the timer interrupt being served stands for: 1 but where owed ones came as one.
  uint64_t ticks_in_interrupt() const { return ticks_in_interrupt_; }

  uint64_t ticks_delivered() const { return ticks_delivered_; }
  uint64_t host_waits() const { return host_waits_; }
  int interrupt_depth() const { return interrupt_depth_; }

  InterruptControllers& pic() { return pic_; }
  Pit& pit() { return pit_; }
  Video& video() { return *video_; }
  Keyboard& keyboard() { return *keyboard_; }
  Bios& bios() { return *bios_; }
  Dos& dos() { return *dos_; }
  // The UART at a base address, or null.
  Uart* uart_at(uint16_t base);
  const std::vector<std::unique_ptr<Uart>>& uarts() const { return uarts_; }

  // When what the program sent leaves the machine for its lines, and when the machine stops
  // running the program to wait for the host. Both count the program's polls in a row that
  // found nothing (keyboard, clock, a status), with nothing moving between them: a byte out,
  // a key or byte in, a write to the screen starts the count again. Besides these, output
  // leaves at every wait, and after a timer tick unless the tick is one of those owed from a
  // wait that are being caught up with.
  struct IdleRule {
    // After this many quiet polls what the program sent leaves, before it waits: soon after
    // an echo, but not between the pieces of a screen the program sends one after another
    // (the door's screens poll at most seven times in a row between their pieces).
    static constexpr int kQuietPollsBeforeFlush = 16;
    // This many make the program idle: the machine flushes, shows the screen and waits. Two
    // past the flush, no more: every idle wake-up runs them before the machine sleeps again.
    // A program that polls sixteen times between the bytes it takes from a ring is busy.
    static constexpr int kIdlePollsBeforeWait = 18;
    enum class Step { kGoOn, kFlush, kWait };
    // What the poll that makes `polls` in a row does, with bytes not yet flushed or none.
    static constexpr Step AfterPoll(int polls, bool unflushed) {
      if (polls >= kIdlePollsBeforeWait) return Step::kWait;
      return polls == kQuietPollsBeforeFlush && unflushed ? Step::kFlush : Step::kGoOn;
    }
  };
  // While output flows the screen is shown at least this often.
  static constexpr MachineTime kPresentInterval = 50'000;
  // The most timer ticks the machine owes the program, and the most it raises at one
  // instruction boundary. Ticks that came due while the program waited arrive in order up
  // to this many (a PC's interrupt controller would have kept just one), and older ones are
  // dropped, so a clock that runs faster than ticks can be served never keeps the machine
  // catching up instead of running the program.
  static constexpr uint64_t kMaxOwedTicks = 64;

 private:
  void PumpFully();
  // What the last full look found, nothing to do, holds for the next boundary too: nothing
  // has moved since, and the boundary may still share that look's clock reading.
  bool LastLookStillHolds() const {
    return quiet_ && boundaries_on_reading_ + 1 < boundaries_per_reading_;
  }
  void SyncUnlessQuiet();
  void SyncDevices();
  bool RaiseDueTick(MachineTime now);  // whether it raised one
  // The further ticks owed from a wait that the tick taken through `vector` stands for.
  uint64_t JoinOwedTicks(uint8_t vector);
  // RaiseDueTick(), unless the timer as it was says that no tick can be due yet.
  void RaiseTickIfDue(MachineTime now) {
    if (now - boot_time_ >= next_tick_at_ || pit_.channel0_divisor() != next_tick_divisor_ ||
        ticks_delivered_ + ticks_dropped_ != next_tick_after_)
      RaiseDueTick(now);
  }
  PortDevice* DeviceAt(uint16_t port) const {
    const auto& page = ports_[port >> 8];
    return page ? (*page)[port & 0xFF] : nullptr;
  }
  void CallVector(uint8_t n, Registers& regs);
  // The UART whose eight ports In() and Out() reach directly: the first one whose ports are
  // all its own in the table, or none.
  void ChooseDirectUart();

  MachineConfig config_;
  Wiring wiring_;
  Memory memory_;
  InterruptControllers pic_;
  Pit pit_;
  // The device at each port of the 64K port space, by pages of 256 ports: a page where
  // nothing is wired has no table.
  std::array<std::unique_ptr<std::array<PortDevice*, 256>>, 256> ports_;
  Uart* direct_uart_ = nullptr;
  uint16_t direct_uart_base_ = 0;
  struct Routine {
    InterruptRoutine run;
    std::string name;
    RoutineReach reach;
  };
  const Routine* RoutineAt(FarPtr at) const;
  std::vector<std::unique_ptr<Routine>> routines_;  // in the order of their addresses

  std::unique_ptr<Video> video_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Bios> bios_;
  std::unique_ptr<Dos> dos_;
  std::vector<std::unique_ptr<Uart>> uarts_;

  bool interrupts_enabled_ = true;
  int interrupt_depth_ = 0;
  bool syncing_ = false;

  MachineTime boot_time_ = 0;
  // The last reading of the clock and the boundaries that have used it.
  mutable MachineTime reading_ = 0;
  mutable int boundaries_on_reading_ = 0;
  int boundaries_per_reading_ = 1;
  uint64_t ticks_delivered_ = 0;
  uint64_t ticks_dropped_ = 0;
  uint64_t ticks_this_boundary_ = 0;
  uint64_t ticks_in_interrupt_ = 1;
  bool own_tick_routines_ = false;
  FarPtr own_timer_routine_, own_user_tick_routine_;
  int pump_depth_ = 0;
  bool tick_running_ = false;
  // The ticks that came due while the machine waited are being delivered.
  bool catching_up_ = false;
  // The next tick falls due when the clock is `next_tick_at_` past boot, as worked out for
  // this divisor after `next_tick_after_` ticks delivered or dropped.
  uint32_t next_tick_divisor_ = 0;
  uint64_t next_tick_after_ = 0;
  MachineTime next_tick_at_ = 0;
  // The ticks due by the clock reading `due_elapsed_` past boot at divisor `due_divisor_`.
  MachineTime due_elapsed_ = -1;
  uint32_t due_divisor_ = 0;
  uint64_t due_ = 0;

  // The last full look at the devices found nothing to do and nothing has moved since: the
  // boundaries that share its clock reading need not look again.
  bool quiet_ = false;
  int idle_polls_ = 0;
  uint64_t bytes_out_ = 0;      // bytes that left the UARTs for their lines
  uint64_t bytes_flushed_ = 0;  // of these, before the lines last flushed
  uint64_t video_writes_seen_ = 0;
  uint64_t video_writes_presented_ = 0;
  MachineTime last_present_ = 0;
  uint64_t host_waits_ = 0;
};

}  // namespace electa::platform
