// The machine's interrupt core as a program sees it: the port bus, the timer tick, nested
// interrupts, and a UART interrupt travelling through the 8259 into a routine.
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "harness/fakes.h"
#include "platform/keyboard.h"
#include "platform/uart.h"

namespace {

using electa::platform::Machine;
using electa::platform::Registers;
using electa::testing::FakeLine;
using electa::testing::TestPc;

void SetRoutine(Machine& machine, uint8_t vector, std::function<void()> body) {
  machine.SetVector(vector, machine.InstallRoutine([body](Registers&) { body(); }));
}

// As a DOS program sets a vector: INT 21h function 25h with the routine in DS:DX.
void SetRoutineThroughDos(Machine& machine, uint8_t vector, std::function<void()> body) {
  const electa::platform::FarPtr routine = machine.InstallRoutine([body](Registers&) { body(); });
  Registers regs;
  regs.ax = uint16_t(0x2500 | vector);
  regs.ds = routine.segment;
  regs.dx = routine.offset;
  machine.Int(0x21, regs);
  ASSERT_EQ(machine.GetVector(vector), routine);
}

void Unmask(Machine& machine, int line) {
  machine.Out(0x21, uint8_t(machine.In(0x21) & ~(1u << line)));
}

TEST(MachineTest, UnwiredPortsReadFloatingBus) {
  TestPc pc;
  Machine& machine = pc.Build();
  const uint16_t kPorts[] = {0x0000, 0x02FD, 0x03FD, 0x0378, 0xFFFF};
  for (uint16_t port : kPorts) {
    machine.Out(port, 0x00);  // goes nowhere
    EXPECT_EQ(machine.In(port), 0xFF) << "port " << port;
  }
}

TEST(MachineTest, TimerTicksAtTheTimersRateFromTheClock) {
  const struct {
    double seconds;
    int ticks;
  } kCases[] = {{0.054, 0},
                {0.055, 1},
                {1, 18},
                {3.5, 63},
                // Beyond what the machine may owe, the oldest ticks are dropped.
                {3.6, int(Machine::kMaxOwedTicks)},
                {3600, int(Machine::kMaxOwedTicks)}};
  for (const auto& c : kCases) {
    TestPc pc;
    Machine& machine = pc.Build();
    int ticks = 0, deepest = 0;
    // Like a serial driver's tick service: acknowledge, then let interrupts in at once.
    SetRoutine(machine, 0x1C, [&] {
      machine.Out(0x20, 0x20);
      machine.Sti();
      ++ticks;
      deepest = std::max(deepest, machine.interrupt_depth());
    });
    pc.clock.AdvanceSeconds(c.seconds);
    machine.Pump();
    EXPECT_EQ(ticks, c.ticks) << c.seconds << " s";
    EXPECT_EQ(machine.ticks_delivered(), uint64_t(c.ticks));
    EXPECT_LE(deepest, 1) << "ticks that came due together arrive one after another";
  }
}

// With a clock whose readings a run of boundaries shares, a tick that fell due is raised
// within that run, and at once at the first boundary after a BIOS or DOS service (which may
// have kept the host busy); the program's own readings are always fresh.
TEST(MachineTest, BoundariesThatShareAClockReadingRaiseADueTickWithinTheirRun) {
  for (const bool after_service : {false, true}) {
    TestPc pc;
    pc.clock.shared_readings = 16;
    Machine& machine = pc.Build();
    int ticks = 0;
    SetRoutine(machine, 0x1C, [&] {
      machine.Out(0x20, 0x20);
      ++ticks;
    });
    machine.Pump();
    pc.clock.AdvanceSeconds(0.055);
    const electa::platform::MachineTime due = pc.clock.Now();
    int boundaries = 0;
    if (after_service) {
      SetRoutine(machine, 0x60, [] {});  // a service that may have reached the host
      electa::platform::Registers regs;
      machine.Int(0x60, regs);
    }
    while (ticks == 0 && boundaries < 100) {
      machine.Pump();
      ++boundaries;
    }
    EXPECT_EQ(ticks, 1) << after_service;
    EXPECT_LE(boundaries, after_service ? 1 : 16) << after_service;
    EXPECT_GE(machine.ReadClock(), due);
  }
}

// Boundaries that share a reading skip their look at the devices while nothing has moved,
// but a byte or a key that came shows within that run, and at once when the program polls
// and found nothing (where it may decide to wait).
TEST(MachineTest, BoundariesThatShareAReadingStillSeeBytesAndKeysByTheNextPoll) {
  for (const bool at_poll : {false, true}) {
    TestPc pc;
    pc.clock.shared_readings = 16;
    electa::testing::FakeLine& line = pc.Line();
    line.KeepChangeCount();
    Machine& machine = pc.Build();
    const uint16_t status = 0x3F8 + electa::platform::uart_register::kLineStatus;
    for (int i = 0; i < 40; ++i)
      machine.In(status);
    line.Send("x");
    line.Note();
    pc.keys.Type("k");
    int boundaries = 0;
    electa::platform::PcKey key;
    if (at_poll) machine.IdlePoll();
    while (!(machine.In(status) & electa::platform::uart_lsr::kDataReady) && boundaries < 100)
      ++boundaries;
    EXPECT_LE(boundaries, at_poll ? 0 : 16) << at_poll;
    EXPECT_TRUE(machine.keyboard().Peek(key)) << at_poll;
    EXPECT_EQ(key.ascii, 'k') << at_poll;
  }
}

TEST(MachineTest, AClockThatRunsAwayFromTheTicksStillLetsTheProgramGoOn) {
  TestPc pc;
  Machine& machine = pc.Build();
  int ticks = 0;
  SetRoutine(machine, 0x1C, [&] { ++ticks; });
  // Every look at the clock finds it a second on: more ticks come due with each one served
  // than are served, however fast the host.
  pc.clock.step_per_reading = 1'000'000;
  pc.clock.AdvanceSeconds(1);
  for (int boundary = 1; boundary <= 3; ++boundary) {
    machine.Pump();
    EXPECT_EQ(ticks, boundary * int(Machine::kMaxOwedTicks));
  }
}

// A program that waits: every wait looks at the lines once, just before it sleeps; the
// ticks that came due while it slept follow at once, and each lets what the program sent
// since leave without a look for input of its own (the wait has just looked), and with
// nothing sent does nothing. Ticks that come while the program is busy still look, so a busy
// program hears its caller.
TEST(MachineTest, TicksOwedFromAWaitLookForNoInputEachButBusyTicksDo) {
  for (const bool sending : {false, true}) {
    TestPc pc;
    FakeLine& line = pc.Line();
    Machine& machine = pc.Build();
    if (sending) SetRoutine(machine, 0x1C, [&] { machine.Out(0x3F8, 'x'); });
    const int flushes = line.flushes, output_flushes = line.output_flushes;
    const uint64_t ticks = machine.ticks_delivered(), waits = machine.host_waits();
    while (machine.host_waits() < waits + 5)
      machine.IdlePoll();
    const uint64_t delivered = machine.ticks_delivered() - ticks;
    EXPECT_EQ(delivered, 18u * 4 + 19) << sending;  // five whole seconds
    EXPECT_EQ(line.flushes - flushes, 5) << sending;
    // Sending: each owed tick but a wait's first finds the byte the one before it sent, and
    // the quiet polls between two waits let the last tick's byte leave.
    EXPECT_EQ(uint64_t(line.output_flushes - output_flushes), sending ? delivered - 1 : 0)
        << sending;
    EXPECT_EQ(line.received.size(), sending ? delivered : 0) << sending;

    const int before_busy = line.flushes;
    pc.clock.AdvanceSeconds(0.06);
    machine.Pump();
    EXPECT_EQ(line.flushes, before_busy + 1) << sending;
  }
}

// What the program sent leaves once it has polled a while with nothing more to send, not
// at every pause between the pieces of a screen and not only when it waits.
TEST(MachineTest, OutputLeavesAfterARunOfQuietPolls) {
  TestPc pc;
  FakeLine& line = pc.Line();
  Machine& machine = pc.Build();
  auto quiet_polls = [&](int count) {
    for (int i = 0; i < count; ++i)
      machine.IdlePoll();
  };
  for (int piece = 0; piece < 3; ++piece) {
    machine.Out(0x3F8, 'a');  // a byte leaves the UART at once
    quiet_polls(Machine::IdleRule::kQuietPollsBeforeFlush - 1);
  }
  EXPECT_EQ(line.received, "aaa");
  EXPECT_EQ(line.output_flushes, 0);
  quiet_polls(1);
  EXPECT_EQ(line.output_flushes, 1);
  quiet_polls(Machine::IdleRule::kIdlePollsBeforeWait - Machine::IdleRule::kQuietPollsBeforeFlush -
              1);
  EXPECT_EQ(line.output_flushes, 1) << "nothing new to send";
  EXPECT_EQ(machine.host_waits(), 0u);
}

TEST(MachineTest, HandlerThatEnablesInterruptsLetsOnlyHigherLinesIn) {
  const struct {
    const char* name;
    std::vector<int> raised_in_handler;
    bool handler_enables;
    std::vector<std::string> log;
  } kCases[] = {
      // With interrupts on, line 5 comes in as soon as line 4's end of interrupt is written,
      // still inside line 4's routine.
      {"STI lets line 3 in over line 4", {3, 5}, true, {"4 in", "3 at 2", "4 out", "5 at 2"}},
      {"without STI line 3 waits for the return",
       {3, 5},
       false,
       {"4 in", "4 out", "3 at 1", "5 at 1"}},
      {"STI does not let line 5 past line 4 in service", {5}, true, {"4 in", "4 out", "5 at 2"}},
  };
  for (const auto& c : kCases) {
    TestPc pc;
    Machine& machine = pc.Build();
    std::vector<std::string> log;
    auto simple = [&](int line) {
      return [&log, &machine, line] {
        log.push_back(std::to_string(line) + " at " + std::to_string(machine.interrupt_depth()));
        machine.Out(0x20, 0x20);
      };
    };
    SetRoutine(machine, 0x0B, simple(3));
    SetRoutine(machine, 0x0D, simple(5));
    SetRoutine(machine, 0x0C, [&] {
      log.push_back("4 in");
      for (int line : c.raised_in_handler) {
        machine.SetIrqLine(line, true);
        machine.SetIrqLine(line, false);
      }
      if (c.handler_enables) machine.Sti();
      log.push_back("4 out");
      machine.Out(0x20, 0x20);
    });
    for (int line : {3, 4, 5})
      Unmask(machine, line);
    machine.SetIrqLine(4, true);
    machine.SetIrqLine(4, false);
    machine.Pump();
    EXPECT_EQ(log, c.log) << c.name;
  }
}

// COM1 with a receive routine on its vector, set through DOS as a serial driver sets it.
struct ReceivingCom1 {
  ReceivingCom1() : line(pc.Line(0x3F8, 4)), machine(pc.Build()) {
    SetRoutineThroughDos(machine, 0x0C, [this] {
      uint8_t id;
      for (int guard = 0; !((id = machine.In(0x3FA)) & 0x01); ++guard) {
        ASSERT_LT(guard, 64) << "the UART never reports nothing pending";
        if (id == 0x04) received.push_back(char(machine.In(0x3F8)));
      }
      machine.Out(0x20, 0x20);
    });
    machine.Out(0x3F9, 0x01);  // received data interrupt
  }
  TestPc pc;
  FakeLine& line;
  Machine& machine;
  std::string received;
};

TEST(MachineTest, ReceivedByteRaisesTheUartInterruptThroughThe8259) {
  const struct {
    const char* name;
    bool unmasked;
    uint8_t mcr;
    std::function<void(Machine&)> open_the_way;
  } kCases[] = {
      {"unmasked, OUT2 on", true, 0x0B, [](Machine&) {}},
      {"masked at 21h: latched until unmasked", false, 0x0B,
       [](Machine& machine) { Unmask(machine, 4); }},
      {"OUT2 off: no request until it is set", true, 0x03,
       [](Machine& machine) { machine.Out(0x3FC, 0x0B); }},
  };
  for (const auto& c : kCases) {
    ReceivingCom1 com;
    com.machine.Out(0x3FC, c.mcr);
    if (c.unmasked) Unmask(com.machine, 4);
    com.line.Send("Z");
    com.machine.Pump();
    const bool delivered = c.unmasked && (c.mcr & 0x08);
    EXPECT_EQ(com.received, delivered ? "Z" : "") << c.name;
    EXPECT_EQ((com.machine.In(0x20) & 0x10) != 0, !c.unmasked) << c.name << ": IRR";
    c.open_the_way(com.machine);
    com.machine.Pump();
    EXPECT_EQ(com.received, "Z") << c.name;

    com.line.Send("ok");
    com.machine.Pump();
    EXPECT_EQ(com.received, "Zok") << c.name << ": later bytes as they come";
  }
}

TEST(MachineTest, TransmitterByteLeavesThroughTheLine) {
  TestPc pc;
  FakeLine& line = pc.Line(0x3F8, 4);
  Machine& machine = pc.Build();
  for (char c : std::string("AT\r"))
    machine.Out(0x3F8, uint8_t(c));
  EXPECT_EQ(line.received, "AT\r");
}

// Two UARTs, and a device the program's machine maps over some of the first one's ports
// later: every access reaches whatever the port table holds at the time, the first UART's
// registers as much as the second's.
TEST(MachineTest, EveryPortReachesTheDeviceMappedThereLast) {
  struct Probe : electa::platform::PortDevice {
    uint8_t In(uint16_t port) override {
      reads.push_back(port);
      return 0x5A;
    }
    void Out(uint16_t port, uint8_t value) override { writes.push_back({port, value}); }
    std::vector<uint16_t> reads;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
  } probe;
  TestPc pc;
  FakeLine& com1 = pc.Line(0x3F8, 4);
  FakeLine& com2 = pc.Line(0x2F8, 3);
  Machine& machine = pc.Build();
  for (uint16_t base : {uint16_t(0x3F8), uint16_t(0x2F8)}) {
    machine.Out(uint16_t(base + 7), 0xA5);
    EXPECT_EQ(machine.In(uint16_t(base + 7)), 0xA5) << "scratch of the UART at " << base;
    EXPECT_EQ(machine.In(uint16_t(base + 5)), 0x60) << "line status of the UART at " << base;
  }
  machine.Out(0x3F8, 'a');
  machine.Out(0x2F8, 'b');
  EXPECT_EQ(com1.received, "a");
  EXPECT_EQ(com2.received, "b");

  machine.MapPorts(0x3FD, 2, &probe);
  EXPECT_EQ(machine.In(0x3FD), 0x5A);
  EXPECT_EQ(machine.In(0x3FE), 0x5A);
  machine.Out(0x3FD, 0x11);
  EXPECT_EQ(probe.reads, (std::vector<uint16_t>{0x3FD, 0x3FE}));
  EXPECT_EQ(probe.writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x3FD, 0x11}}));
  // The UART keeps the ports left to it.
  machine.Out(0x3F8, 'c');
  EXPECT_EQ(machine.In(0x3FF), 0xA5);
  EXPECT_EQ(com1.received, "ac");
  machine.Out(0x2F8, 'd');
  EXPECT_EQ(com2.received, "bd");

  // The port table holds the UART again: its registers answer as before.
  machine.MapPorts(0x3FD, 2, machine.uart_at(0x3F8));
  EXPECT_EQ(machine.In(0x3FD), 0x60);
  EXPECT_EQ(probe.reads.size(), 2u);
}

// A driver that sends one byte per THRE interrupt and loops until the UART reports nothing:
// when the line pushes back, the interrupt source dries up, and the UART must raise THRE
// again once the held bytes have gone, or the rest of the text would never leave.
TEST(MachineTest, InterruptDrivenTransmitterResumesAfterBackpressure) {
  TestPc pc;
  FakeLine& line = pc.Line(0x3F8, 4);
  Machine& machine = pc.Build();
  const std::string text = "HELLO";
  size_t next = 0;
  SetRoutine(machine, 0x0C, [&] {
    for (int guard = 0;; ++guard) {
      ASSERT_LT(guard, 64) << "the UART never reports nothing pending";
      if ((machine.In(0x3FD) & 0x20) && next < text.size()) machine.Out(0x3F8, text[next++]);
      if (machine.In(0x3FA) & 0x01) break;
    }
    machine.Out(0x20, 0x20);
  });
  line.accept_limit = 2;
  machine.Out(0x3FC, 0x0B);
  Unmask(machine, 4);
  machine.Out(0x3F9, 0x02);  // THR is empty: the interrupt comes at once
  machine.Pump();
  EXPECT_EQ(line.received, "HE");
  EXPECT_EQ(machine.In(0x3FD), 0x00) << "one byte in the shift register, one in THR";

  line.accept_limit = SIZE_MAX;
  machine.Pump();
  EXPECT_EQ(line.received, "HELLO");
  EXPECT_EQ(machine.In(0x3FD), 0x60);
}

}  // namespace
