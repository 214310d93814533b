#include "platform/machine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/bios.h"
#include "platform/com_ports.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/uart.h"
#include "platform/video.h"

namespace electa::platform {
namespace {

// Routines live in a ROM-like area; each gets its own address so vectors can be saved,
// compared and chained like real far pointers.
constexpr uint16_t kRoutineSegment = 0xF000;
constexpr uint32_t kFirstRoutine = 0x0100;
constexpr uint32_t kRoutineSpacing = 0x10;
constexpr size_t kMostRoutines = (0x10000 - kFirstRoutine) / kRoutineSpacing;

// Nested interrupts deeper than this mean a runaway, not a PC.
constexpr int kMaxInterruptDepth = 64;

}  // namespace

Machine::Machine(MachineConfig config, Wiring wiring)
    : config_(std::move(config)), wiring_(wiring), pit_(wiring.speaker) {
  if (!wiring_.clock) throw std::invalid_argument("a machine needs a clock");
  boot_time_ = Now();
  last_present_ = boot_time_;
  boundaries_per_reading_ = std::max(1, wiring_.clock->boundaries_per_reading());
  MapPorts(0x20, 2, &pic_);
  MapPorts(0xA0, 2, &pic_);
  MapPorts(0x40, 4, &pit_);
  MapPorts(0x61, 1, &pit_);
  video_ = std::make_unique<Video>(*this, config_.monochrome);
  keyboard_ = std::make_unique<Keyboard>(*this, wiring_.keys);
  bios_ = std::make_unique<Bios>(*this);
  dos_ = std::make_unique<Dos>(*this, config_);
  for (const UartConfig& u : config_.uarts) {
    uarts_.push_back(std::make_unique<Uart>(*this, u.base, u.irq, u.line));
    MapPorts(u.base, 8, uarts_.back().get());
    // The BIOS lists a UART at a standard address in that COM port's slot.
    for (int i = 0; i < 4; ++i) {
      if (u.base == kComPorts[size_t(i)].base) memory_.Write16(bda::kSerialPorts + 2 * i, u.base);
    }
  }
  int serial_count = 0;
  for (int i = 0; i < 4; ++i)
    serial_count += memory_.Read16(bda::kSerialPorts + 2 * i) != 0;
  const uint16_t equipment = memory_.Read16(bda::kEquipment);
  memory_.Write16(bda::kEquipment, uint16_t((equipment & ~0x0E00) | (serial_count << 9)));
}

Machine::~Machine() = default;

void Machine::MapPorts(uint16_t first, uint16_t count, PortDevice* device) {
  for (uint32_t p = first; p < uint32_t(first) + count && p < 65536; ++p) {
    auto& page = ports_[p >> 8];
    if (!page) page = std::make_unique<std::array<PortDevice*, 256>>();
    (*page)[p & 0xFF] = device;
  }
  ChooseDirectUart();
}

void Machine::ChooseDirectUart() {
  direct_uart_ = nullptr;
  direct_uart_base_ = 0;
  for (auto& u : uarts_) {
    bool own = true;
    for (uint32_t p = u->base(); p < uint32_t(u->base()) + 8; ++p)
      own = own && p < 65536 && DeviceAt(uint16_t(p)) == u.get();
    if (own) {
      direct_uart_ = u.get();
      direct_uart_base_ = u->base();
      return;
    }
  }
}

FarPtr Machine::InstallRoutine(InterruptRoutine routine, std::string name, RoutineReach reach) {
  // The area ends with the segment: a routine past it would land on one installed before.
  if (routines_.size() >= kMostRoutines) throw std::length_error("no room for another routine");
  const FarPtr at{kRoutineSegment, uint16_t(kFirstRoutine + kRoutineSpacing * routines_.size())};
  routines_.push_back(
      std::make_unique<Routine>(Routine{std::move(routine), std::move(name), reach}));
  return at;
}

const Machine::Routine* Machine::RoutineAt(FarPtr at) const {
  const uint32_t offset = at.Linear() - FarPtr{kRoutineSegment, 0}.Linear();
  if (offset < kFirstRoutine || offset % kRoutineSpacing != 0) return nullptr;
  const size_t index = (offset - kFirstRoutine) / kRoutineSpacing;
  return index < routines_.size() ? routines_[index].get() : nullptr;
}

FarPtr Machine::GetVector(uint8_t n) const {
  // The table lies in the first kilobyte: its four bytes never wrap.
  const uint8_t* entry = memory_.Data(uint32_t(n) * 4);
  return {uint16_t(entry[2] | (entry[3] << 8)), uint16_t(entry[0] | (entry[1] << 8))};
}

void Machine::SetVector(uint8_t n, FarPtr routine) {
  memory_.Write16(uint32_t(n) * 4, routine.offset);
  memory_.Write16(uint32_t(n) * 4 + 2, routine.segment);
}

void Machine::CallRoutine(FarPtr routine, Registers& regs) {
  // A vector into memory that holds no routine would crash a PC; here it returns at once.
  // Routines stay where they were installed for the machine's life, so one may replace
  // vectors, or install another, while it runs.
  const Routine* r = RoutineAt(routine);
  if (!r) return;
  r->run(regs);
  // A service may have read or written a file, a line or the screen on the host.
  if (r->reach == RoutineReach::kHost) ReadClockAfresh();
}

std::string Machine::RoutineName(FarPtr routine) const {
  const Routine* r = RoutineAt(routine);
  return r ? r->name : std::string();
}

void Machine::CallVector(uint8_t n, Registers& regs) {
  CallRoutine(GetVector(n), regs);
}

void Machine::Int(uint8_t n, Registers& regs) {
  Pump();
  const bool saved = interrupts_enabled_;
  interrupts_enabled_ = false;
  CallVector(n, regs);
  interrupts_enabled_ = saved;
}

MachineTime Machine::Now() const {
  reading_ = wiring_.clock->Now();
  boundaries_on_reading_ = 0;
  return reading_;
}

MachineTime Machine::BoundaryTime() {
  if (++boundaries_on_reading_ < boundaries_per_reading_) return reading_;
  return Now();
}

MachineTime Machine::ReadClock() {
  IdlePoll();
  return Now();
}

bool Machine::RaiseDueTick(MachineTime now) {
  // One tick at a time: the next is raised once the last has been taken and its routine has
  // returned, so ticks that came due while the program waited arrive in order, not nested.
  // The look that follows the routine's return raises the next.
  if (tick_running_ || (pic_.master().irr() & 0x01)) return false;
  // When the next tick falls due is worked out once, not with a wide division at every
  // boundary; while ticks are owed from this reading it is not needed at all.
  const uint32_t divisor = pit_.channel0_divisor();
  const uint64_t counted = ticks_delivered_ + ticks_dropped_;
  const bool owed_known = now - boot_time_ == due_elapsed_ && divisor == due_divisor_;
  if (owed_known && counted < due_) {
    next_tick_divisor_ = divisor;
    next_tick_after_ = counted;
    next_tick_at_ = 0;  // due already; worked out once this reading's ticks are served
  } else if (divisor != next_tick_divisor_ || counted != next_tick_after_) {
    next_tick_divisor_ = divisor;
    next_tick_after_ = counted;
    next_tick_at_ = PitPeriodsEndAt(counted + 1, divisor);
  }
  const MachineTime elapsed = now - boot_time_;
  if (elapsed < next_tick_at_) return false;
  // The ticks due by a reading are counted once for it: the ticks owed from a wait are
  // raised one after another on the same reading.
  if (elapsed != due_elapsed_ || divisor != due_divisor_) {
    due_elapsed_ = elapsed;
    due_divisor_ = divisor;
    due_ = pit_.TicksIn(elapsed);
  }
  const uint64_t owed = due_ - std::min(due_, counted);
  if (owed == 0 || ticks_this_boundary_ >= kMaxOwedTicks) return false;
  if (owed > kMaxOwedTicks) ticks_dropped_ += owed - kMaxOwedTicks;
  ++ticks_delivered_;
  ++ticks_this_boundary_;
  pic_.SetLine(0, true);
  pic_.SetLine(0, false);
  // The wait that owed a tick has just looked at every line and sent all it could: what the
  // program sent since may leave, but there is nothing new to read yet, and with nothing sent
  // nothing to do.
  if (!catching_up_) {
    FlushLines();
  } else if (bytes_out_ != bytes_flushed_) {
    FlushLines(true);
  }
  return true;
}

uint64_t Machine::JoinOwedTicks(uint8_t vector) {
  if (!catching_up_ || !own_tick_routines_) return 0;
  if (!(GetVector(vector) == own_timer_routine_ && GetVector(0x1C) == own_user_tick_routine_))
    return 0;
  // The ticks due by the reading the one just taken was raised on, up to what a boundary
  // may raise.
  if (due_divisor_ != pit_.channel0_divisor()) return 0;
  const uint64_t counted = ticks_delivered_ + ticks_dropped_;
  if (due_ <= counted || ticks_this_boundary_ >= kMaxOwedTicks) return 0;
  const uint64_t more = std::min(due_ - counted, kMaxOwedTicks - ticks_this_boundary_);
  ticks_delivered_ += more;
  ticks_this_boundary_ += more;
  return more;
}

void Machine::SyncDevices() {
  if (syncing_) return;
  syncing_ = true;
  const MachineTime now = BoundaryTime();
  bool quiet = true;
  // A tick raised here waits at the controller, which every boundary asks anyway, so it
  // leaves the look quiet; a tick held back behind the one running does too: the look after
  // the running tick's routine raises it, whatever the boundaries in between skipped.
  RaiseTickIfDue(now);
  for (auto& u : uarts_) {
    u->Sync();
    quiet = quiet && u->quiet();
  }
  if (keyboard_->Sync()) quiet = false;
  if (memory_.video_writes() != video_writes_presented_ &&
      now - last_present_ >= kPresentInterval) {
    PresentScreen();
    quiet = false;
  }
  quiet_ = quiet;
  syncing_ = false;
}

void Machine::PumpFully() {
  // A boundary is the outermost Pump(): the routines it runs pump again inside it.
  struct Depth {
    int& depth;
    ~Depth() { --depth; }
  } depth{pump_depth_};
  if (pump_depth_++ == 0) ticks_this_boundary_ = 0;
  SyncUnlessQuiet();
  int line = 0;
  uint8_t vector = 0;
  while (interrupts_enabled_) {
    if (interrupt_depth_ >= kMaxInterruptDepth) {
      if (pic_.HasPending()) throw std::runtime_error("interrupts nest too deep");
      break;
    }
    if (!pic_.Acknowledge(line, vector)) break;
    const bool is_tick = line == 0;
    if (is_tick) {
      tick_running_ = true;
      ticks_in_interrupt_ = 1 + JoinOwedTicks(vector);
    }
    Registers regs;
    interrupts_enabled_ = false;
    ++interrupt_depth_;
    CallVector(vector, regs);
    --interrupt_depth_;
    interrupts_enabled_ = true;
    // After a tick the next one owed may be raised; after another routine the boundary is
    // as any other. With nothing moved since the last full look, the tick is all there is
    // to look at.
    if (is_tick) {
      tick_running_ = false;
      if (LastLookStillHolds()) {
        if (!syncing_) RaiseTickIfDue(BoundaryTime());
      } else {
        SyncDevices();
      }
    } else {
      SyncUnlessQuiet();
    }
  }
}

void Machine::SyncUnlessQuiet() {
  // A boundary that may share the last full look's clock reading, with nothing moved since,
  // would find what that look found: nothing to do. Every host event (a wait, a flush, a
  // service that may reach the host) reads the clock afresh, so each one is followed by a
  // full look.
  if (LastLookStillHolds()) {
    ++boundaries_on_reading_;
  } else {
    SyncDevices();
  }
}

void Machine::IdlePoll() {
  // The program found nothing: what it decides next (to wait, perhaps) rests on a full look.
  quiet_ = false;
  Pump();
  if (memory_.video_writes() != video_writes_seen_) {
    video_writes_seen_ = memory_.video_writes();
    idle_polls_ = 0;
  }
  // A run of polls with nothing moving after bytes left ends what the program had to send:
  // it leaves then, not only when the program waits, so an echo reaches the caller at once.
  switch (IdleRule::AfterPoll(++idle_polls_, bytes_out_ != bytes_flushed_)) {
    case IdleRule::Step::kGoOn:
      return;
    case IdleRule::Step::kFlush:
      FlushLines(true);
      return;
    case IdleRule::Step::kWait:
      break;
  }
  idle_polls_ = 0;
  // An interrupt routine that polls must not put the whole machine to sleep.
  if (interrupt_depth_ == 0) WaitForHost();
}

void Machine::WaitForHost() {
  WaitForHostUntil(NextWholeSecond(Now()));
}

void Machine::WaitForHostUntil(MachineTime until, int also) {
  // A waiter that watches the lines itself finds what has arrived where it looks, and ends
  // the wait for it at once: the lines then only send, and an idle wake-up costs no read
  // that finds nothing. Otherwise they are read here.
  FlushLines(wiring_.waiter && wiring_.waiter->watches_lines());
  PresentScreen();
  ++host_waits_;
  idle_polls_ = 0;
  if (wiring_.waiter) {
    const MachineTime end = std::min(until, NextWholeSecond(Now()));
    also < 0 ? wiring_.waiter->WaitUntil(end) : wiring_.waiter->WaitUntilReadable(end, also);
  }
  ReadClockAfresh();
  struct CatchUp {
    bool& flag;
    explicit CatchUp(bool& f) : flag(f) { flag = true; }
    ~CatchUp() { flag = false; }
  } catch_up(catching_up_);
  Pump();
}

void Machine::FlushLines(bool output_only) {
  bytes_flushed_ = bytes_out_;
  // Reading may bring bytes, which the next boundary must see. Sending waits for nothing and
  // tells the machine nothing new unless a line's changes moved (one found broken), so after
  // it the boundaries go on sharing the last reading.
  bool moved = !output_only;
  for (auto& u : uarts_) {
    LineSide* line = u->line();
    if (!line) continue;
    const LineChanges* changes = line->changes();
    const uint64_t before = changes ? changes->count() : 0;
    output_only ? line->FlushOutput() : line->Flush();
    if (!changes || changes->count() != before) moved = true;
  }
  if (moved) ReadClockAfresh();
}

void Machine::PresentScreen() {
  last_present_ = Now();
  video_writes_presented_ = memory_.video_writes();
  if (wiring_.display) wiring_.display->Present(video_->Image());
  ReadClockAfresh();
}

Uart* Machine::uart_at(uint16_t base) {
  for (auto& u : uarts_) {
    if (u->base() == base) return u.get();
  }
  return nullptr;
}

}  // namespace electa::platform
