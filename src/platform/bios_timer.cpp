#include "platform/bios_timer.h"

#include "platform/machine.h"

namespace electa::platform {
namespace {

constexpr uint32_t kTickDivisor = 65536;  // channel 0 as the BIOS programs it

// INT 1Ah
constexpr uint8_t kReadTickCount = 0x00;  // CX:DX count, AL midnight flag (cleared)
constexpr uint8_t kSetTickCount = 0x01;   // CX:DX count; clears the flag

}  // namespace

uint32_t BiosTimer::TicksSinceMidnight(MachineTime t) {
  const uint64_t ticks = PitPeriodsIn(MicrosSinceMidnight(t), kTickDivisor);
  // The last fraction of a second of the day lies past the BIOS's day.
  return ticks < kTicksPerDay ? uint32_t(ticks) : kTicksPerDay - 1;
}

void BiosTimer::Install() {
  Memory& memory = machine_.memory();
  memory.Write32(bda::kTickCount, TicksSinceMidnight(machine_.Now()));
  memory.Write8(bda::kMidnightFlag, 0);
  const FarPtr timer = machine_.InstallRoutine([this](Registers&) { TimerTick(); }, "BIOS INT 08h",
                                               RoutineReach::kMachine);
  const FarPtr user_tick =
      machine_.InstallRoutine([](Registers&) {}, "BIOS INT 1Ch", RoutineReach::kMachine);
  machine_.SetVector(0x08, timer);
  machine_.SetVector(0x1C, user_tick);
  machine_.SetOwnTickRoutines(timer, user_tick);
  machine_.SetVector(0x1A, machine_.InstallRoutine([this](Registers& regs) { Service(regs); },
                                                   "BIOS INT 1Ah", RoutineReach::kMachine));
}

void BiosTimer::TimerTick() {
  // The PC BIOS's order: interrupts back on, count, INT 1Ch, and only then the end of
  // interrupt. Until then the timer line stays in service, so a 1Ch routine that wants the
  // serial lines served while it works must end the interrupt itself.
  // Ticks owed from a wait that no routine but these can see come as one interrupt.
  const uint64_t ticks = machine_.ticks_in_interrupt();
  machine_.Sti();
  Memory& memory = machine_.memory();
  uint32_t count = memory.Read32(bda::kTickCount);
  for (uint64_t n = 0; n < ticks; ++n) {
    if (++count >= kTicksPerDay) {
      count = 0;
      memory.Write8(bda::kMidnightFlag, 1);
    }
  }
  memory.Write32(bda::kTickCount, count);
  Registers regs;
  machine_.Int(0x1C, regs);
  machine_.Cli();
  machine_.Out(pic_port::kMasterCommand, pic_command::kNonSpecificEoi);
}

void BiosTimer::Service(Registers& regs) {
  Memory& memory = machine_.memory();
  switch (regs.Ah()) {
    case kReadTickCount: {
      const uint32_t count = memory.Read32(bda::kTickCount);
      regs.cx = uint16_t(count >> 16);
      regs.dx = uint16_t(count);
      regs.SetAl(memory.Read8(bda::kMidnightFlag));
      memory.Write8(bda::kMidnightFlag, 0);
      return;
    }
    case kSetTickCount:
      memory.Write32(bda::kTickCount, (uint32_t(regs.cx) << 16) | regs.dx);
      memory.Write8(bda::kMidnightFlag, 0);
      return;
  }
}

}  // namespace electa::platform
