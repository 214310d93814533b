// The 8250/16450 model against its register rules: what the interrupt identification,
// line status and modem status registers say after a series of register writes and line
// events, and what the line side is told.
#include "platform/uart.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "harness/fakes.h"
#include "platform/machine.h"

namespace {

using electa::platform::LineSettings;
using electa::platform::Machine;
using electa::platform::ModemInputs;
using electa::platform::Uart;
using electa::testing::FakeLine;
using electa::testing::TestPc;
namespace reg = electa::platform::uart_register;

constexpr uint16_t kCom1 = 0x3F8;

// COM1 on line 4 with a fake line, or with nothing attached.
struct Com1 {
  explicit Com1(bool attached = true) {
    if (attached) {
      line = &pc.Line(kCom1, 4);
    } else {
      pc.uart_configs.push_back({kCom1, 4, nullptr});
    }
    machine = &pc.Build();
    uart = machine->uart_at(kCom1);
  }
  uint8_t Read(uint16_t r) { return machine->In(uint16_t(kCom1 + r)); }
  void Write(uint16_t r, uint8_t value) { machine->Out(uint16_t(kCom1 + r), value); }

  TestPc pc;
  FakeLine* line = nullptr;
  Machine* machine = nullptr;
  Uart* uart = nullptr;
};

TEST(UartTest, StartsAsTheBoardLeftThePort) {
  Com1 com;
  ASSERT_NE(com.uart, nullptr);
  // Bit 7 of LSR is what a driver probes: FFh would mean no UART at the address.
  const struct {
    uint16_t r;
    uint8_t expected;
  } kRegisters[] = {
      {reg::kInterruptEnable, 0x00}, {reg::kInterruptId, 0x01}, {reg::kLineControl, 0x03},
      {reg::kModemControl, 0x03},    {reg::kLineStatus, 0x60},  {reg::kModemStatus, 0xB0},
  };
  for (const auto& r : kRegisters) {
    EXPECT_EQ(com.Read(r.r), r.expected) << "register " << r.r;
  }
  EXPECT_TRUE(com.line->dtr);
  EXPECT_TRUE(com.line->rts);
  EXPECT_FALSE(com.uart->irq_level());
}

// Every source pending at once, in loopback (the only way to get an overrun): DCD rises,
// two bytes loop back into the receiver so the second overruns the first, and THR is empty.
void MakeAllFourPending(Com1& com) {
  com.Write(reg::kModemControl, 0x13);  // loopback, DTR, RTS
  com.Read(reg::kModemStatus);
  com.Write(reg::kData, 'a');
  com.Write(reg::kData, 'b');
  com.Write(reg::kModemControl, 0x1B);  // OUT2 loops back as DCD
}

TEST(UartTest, InterruptIdentificationServesSourcesInPriorityAndEachReadClearsOne) {
  Com1 com;
  com.Write(reg::kInterruptEnable, 0x0F);
  MakeAllFourPending(com);
  const struct {
    uint16_t r;
    uint8_t expected;
    const char* why;
  } kSteps[] = {
      {reg::kInterruptId, 0x06, "line status first"},
      {reg::kLineStatus, 0x63, "DR, OE, THRE, TEMT; the read clears OE"},
      {reg::kInterruptId, 0x04, "then received data"},
      {reg::kData, 'b', "the overrunning byte; the read clears DR"},
      {reg::kInterruptId, 0x02, "then THRE, which this read clears"},
      {reg::kInterruptId, 0x00, "then modem status"},
      {reg::kModemStatus, 0xB8, "DCD, DSR, CTS and the change of DCD; the read clears it"},
      {reg::kInterruptId, 0x01, "nothing left"},
      {reg::kLineStatus, 0x60, "THRE stays set in LSR after its interrupt was cleared"},
  };
  for (const auto& step : kSteps) {
    EXPECT_EQ(com.Read(step.r), step.expected) << step.why;
  }
}

TEST(UartTest, InterruptIdentificationReportsOnlyEnabledSources) {
  const struct {
    uint8_t ier;
    uint8_t expected_iir;
  } kCases[] = {
      {0x00, 0x01}, {0x01, 0x04}, {0x02, 0x02}, {0x04, 0x06}, {0x08, 0x00},
      {0x0A, 0x02}, {0x09, 0x04}, {0x0E, 0x06}, {0xF8, 0x00},  // bits 4-7 do not exist
  };
  for (const auto& c : kCases) {
    Com1 com;
    MakeAllFourPending(com);  // conditions latch whether or not their interrupt is enabled
    com.Write(reg::kInterruptEnable, c.ier);
    EXPECT_EQ(com.Read(reg::kInterruptId), c.expected_iir) << "IER " << int(c.ier);
    EXPECT_EQ(com.Read(reg::kInterruptEnable), c.ier & 0x0F);
  }
}

TEST(UartTest, TransmitterEmptyInterruptRules) {
  const struct {
    const char* name;
    std::function<void(Com1&)> act;
    uint8_t expected_iir;
    uint8_t expected_lsr;
  } kCases[] = {
      {"enabling it over an empty THR raises it",
       [](Com1& com) { com.Write(reg::kInterruptEnable, 0x02); }, 0x02, 0x60},
      {"reading IIR while it reports THRE clears it, not the LSR bit",
       [](Com1& com) {
         com.Write(reg::kInterruptEnable, 0x02);
         com.Read(reg::kInterruptId);
       },
       0x01, 0x60},
      {"a THR byte moves on at once and THR empties again",
       [](Com1& com) {
         com.Write(reg::kInterruptEnable, 0x02);
         com.Read(reg::kInterruptId);
         com.Write(reg::kData, 'x');
       },
       0x02, 0x60},
      {"writing THR clears it while the byte cannot move on",
       [](Com1& com) {
         com.line->accept_limit = 0;
         com.Write(reg::kData, 'x');  // to the shift register, held there
         com.Write(reg::kInterruptEnable, 0x02);
         com.Write(reg::kData, 'y');  // stays in THR
       },
       0x01, 0x00},
      {"rewriting IER over an empty THR raises it again",
       [](Com1& com) {
         com.Write(reg::kInterruptEnable, 0x02);
         com.Read(reg::kInterruptId);
         com.Write(reg::kInterruptEnable, 0x02);
       },
       0x02, 0x60},
      {"enabling it over a full THR does not",
       [](Com1& com) {
         com.line->accept_limit = 0;
         com.Write(reg::kData, 'x');
         com.Write(reg::kData, 'y');
         com.Write(reg::kInterruptEnable, 0x02);
       },
       0x01, 0x00},
      {"reading IIR while a higher source hides THRE leaves THRE pending",
       [](Com1& com) {
         com.line->Send("r");
         com.Write(reg::kInterruptEnable, 0x03);
         EXPECT_EQ(com.Read(reg::kInterruptId), 0x04);
         com.Read(reg::kData);
       },
       0x02, 0x60},
      {"disabling it hides it; enabling it again over an empty THR raises it",
       [](Com1& com) {
         com.Write(reg::kInterruptEnable, 0x02);
         com.Write(reg::kInterruptEnable, 0x00);
         EXPECT_EQ(com.Read(reg::kInterruptId), 0x01);
         com.Write(reg::kInterruptEnable, 0x02);
       },
       0x02, 0x60},
  };
  for (const auto& c : kCases) {
    Com1 com;
    c.act(com);
    EXPECT_EQ(com.Read(reg::kInterruptId), c.expected_iir) << c.name;
    EXPECT_EQ(com.Read(reg::kLineStatus), c.expected_lsr) << c.name;
  }
}

TEST(UartTest, TransmitterStaysBusyWhileTheLineRefusesAndLosesNothing) {
  Com1 com;
  com.line->accept_limit = 1;
  com.Write(reg::kInterruptEnable, 0x02);
  const struct {
    char byte;
    uint8_t lsr;
  } kWrites[] = {
      {'A', 0x60},  // straight through to the line
      {'B', 0x20},  // refused: held in the shift register, THR empty, TEMT clear
      {'C', 0x00},  // THR full behind it
  };
  for (const auto& w : kWrites) {
    com.Write(reg::kData, uint8_t(w.byte));
    EXPECT_EQ(com.Read(reg::kLineStatus), w.lsr) << w.byte;
  }
  EXPECT_EQ(com.Read(reg::kInterruptId), 0x01);  // THR full: no THRE interrupt
  for (int i = 0; i < 5; ++i)
    com.machine->Pump();
  EXPECT_EQ(com.line->received, "A");
  EXPECT_EQ(com.Read(reg::kLineStatus), 0x00);

  com.line->accept_limit = SIZE_MAX;
  com.machine->Pump();
  EXPECT_EQ(com.line->received, "ABC");
  EXPECT_EQ(com.Read(reg::kLineStatus), 0x60);
  EXPECT_EQ(com.Read(reg::kInterruptId), 0x02);  // raised when C left THR
}

TEST(UartTest, ReceiverTakesOneByteAtATimeAndNeverOverruns) {
  Com1 com;
  com.line->Send("xyz");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(com.Read(reg::kLineStatus), 0x61);  // DR, never OE
  }
  EXPECT_EQ(com.line->incoming.size(), 2u) << "the rest waits on the line";
  for (char expected : std::string("xyz")) {
    EXPECT_EQ(com.Read(reg::kLineStatus), 0x61);
    EXPECT_EQ(com.Read(reg::kData), uint8_t(expected));
  }
  EXPECT_EQ(com.Read(reg::kLineStatus), 0x60);
  EXPECT_EQ(com.Read(reg::kData), 'z') << "RBR keeps its last byte";
  EXPECT_EQ(com.Read(reg::kLineStatus), 0x60);
}

TEST(UartTest, ModemStatusShowsTheLinesAndLatchesTheirChanges) {
  auto with = [](auto change) {
    ModemInputs in;  // carrier, CTS and DSR on, no ring
    change(in);
    return in;
  };
  const ModemInputs no_carrier = with([](ModemInputs& in) { in.dcd = false; });
  const ModemInputs no_cts = with([](ModemInputs& in) { in.cts = false; });
  const ModemInputs no_dsr = with([](ModemInputs& in) { in.dsr = false; });
  const ModemInputs ringing = with([](ModemInputs& in) { in.ri = true; });
  const ModemInputs idle;
  const struct {
    const char* name;
    std::vector<ModemInputs> states;  // one after another, a boundary after each
    uint8_t first_read;
    uint8_t second_read;
  } kCases[] = {
      {"no change", {idle}, 0xB0, 0xB0},
      {"carrier drops", {no_carrier}, 0x38, 0x30},
      {"CTS drops", {no_cts}, 0xA1, 0xA0},
      {"DSR drops", {no_dsr}, 0x92, 0x90},
      {"ring starts: no change bit on the leading edge", {ringing}, 0xF0, 0xF0},
      {"ring ends: trailing edge", {ringing, idle}, 0xB4, 0xB0},
      {"carrier drops and returns before a read: the change stays", {no_carrier, idle}, 0xB8, 0xB0},
  };
  for (const auto& c : kCases) {
    Com1 com;
    com.Write(reg::kInterruptEnable, 0x08);
    for (const ModemInputs& state : c.states) {
      com.line->inputs = state;
      com.machine->Pump();
    }
    const bool changed = c.first_read & 0x0F;
    EXPECT_EQ(com.Read(reg::kInterruptId), changed ? 0x00 : 0x01) << c.name;
    EXPECT_EQ(com.Read(reg::kModemStatus), c.first_read) << c.name;
    EXPECT_EQ(com.Read(reg::kModemStatus), c.second_read) << c.name;
    EXPECT_EQ(com.Read(reg::kInterruptId), 0x01) << c.name;
  }
}

// With every interrupt off nothing of the modem lines reaches the program but through the
// registers: they are followed when it reads one, so a change shows there as it would have
// at every boundary, and only a change and its return between two reads show as none.
TEST(UartTest, APortWithItsInterruptsOffSeesItsModemLinesAtItsNextRead) {
  Com1 com;
  ModemInputs no_carrier;
  no_carrier.dcd = false;
  com.line->inputs = no_carrier;
  com.machine->Pump();
  com.machine->Pump();
  EXPECT_EQ(com.Read(reg::kModemStatus), 0x38);
  EXPECT_EQ(com.Read(reg::kModemStatus), 0x30);
  com.line->inputs = ModemInputs{};
  com.machine->Pump();
  com.line->inputs = no_carrier;
  com.machine->Pump();
  EXPECT_EQ(com.Read(reg::kModemStatus), 0x30);
}

// A line that keeps a count of its changes is asked for bytes and modem inputs only once the
// count has moved, and once the receiver is free again for the next byte; the count moving
// shows everything that waited, in order, and a hang-up flag watched by the count counts.
TEST(UartTest, ALineThatKeepsAChangeCountIsAskedOnlyWhenItMoves) {
  Com1 com;
  com.line->KeepChangeCount();
  com.Write(reg::kInterruptEnable, 0x09);  // received data and modem status
  com.Write(reg::kModemControl, 0x0B);     // DTR, RTS, OUT2
  com.machine->Pump();
  const int takes = com.line->takes, lookups = com.line->lookups;
  for (int i = 0; i < 100; ++i)
    com.machine->Pump();
  EXPECT_EQ(com.line->takes, takes) << "a settled line is not asked at every boundary";
  EXPECT_EQ(com.line->lookups, lookups);

  com.line->Send("ab");
  ModemInputs no_carrier;
  no_carrier.dcd = false;
  com.line->inputs = no_carrier;
  com.machine->Pump();
  EXPECT_EQ(com.Read(reg::kLineStatus), 0x60) << "nothing new until the count moves";
  EXPECT_EQ(com.Read(reg::kModemStatus), 0xB0);
  com.line->Note();
  com.machine->Pump();
  EXPECT_EQ(com.Read(reg::kInterruptId), 0x04) << "the byte first";
  EXPECT_EQ(com.Read(reg::kData), 'a');
  EXPECT_EQ(com.Read(reg::kLineStatus), 0x61) << "the next byte without another note";
  EXPECT_EQ(com.Read(reg::kData), 'b');
  EXPECT_EQ(com.Read(reg::kInterruptId), 0x00) << "then the carrier's change";
  EXPECT_EQ(com.Read(reg::kModemStatus), 0x38);

  volatile std::sig_atomic_t hangup = 0;
  com.line->changes.Watch(&hangup);
  com.line->inputs = ModemInputs{};
  com.machine->Pump();
  EXPECT_EQ(com.Read(reg::kModemStatus), 0x30);
  hangup = 1;
  com.machine->Pump();
  EXPECT_EQ(com.Read(reg::kModemStatus), 0xB8) << "the flag moved the count";
}

TEST(UartTest, InterruptOutputIsGatedByOut2) {
  const struct {
    const char* name;
    uint8_t mcr;
    uint8_t ier;
    bool expected;
  } kCases[] = {
      {"OUT2 on", 0x0B, 0x01, true},
      {"OUT2 off", 0x03, 0x01, false},
      {"OUT1 is not OUT2", 0x07, 0x01, false},
      {"source not enabled", 0x0B, 0x08, false},
      {"loopback forces the OUT2 pin off", 0x1B, 0x01, false},
  };
  for (const auto& c : kCases) {
    Com1 com;
    com.line->Send("q");
    com.machine->Pump();
    com.Write(reg::kModemControl, c.mcr);
    com.Write(reg::kInterruptEnable, c.ier);
    EXPECT_EQ(com.uart->irq_level(), c.expected) << c.name;
    EXPECT_EQ((com.machine->pic().master().irr() & 0x10) != 0, c.expected) << c.name;
  }
}

TEST(UartTest, InterruptOutputFallsWhenTheConditionIsServed) {
  Com1 com;
  com.Write(reg::kModemControl, 0x0B);
  com.Write(reg::kInterruptEnable, 0x01);
  com.line->Send("ab");
  com.machine->Pump();
  EXPECT_TRUE(com.uart->irq_level());
  EXPECT_EQ(com.Read(reg::kData), 'a');
  EXPECT_FALSE(com.uart->irq_level()) << "down until the next byte enters";
  com.machine->Pump();
  EXPECT_TRUE(com.uart->irq_level()) << "up again: a new edge for the 8259";
  EXPECT_EQ(com.Read(reg::kData), 'b');
  com.machine->Pump();
  EXPECT_FALSE(com.uart->irq_level());
  com.Write(reg::kModemControl, 0x03);
  com.line->Send("c");
  com.machine->Pump();
  EXPECT_FALSE(com.uart->irq_level()) << "OUT2 off";
  com.Write(reg::kModemControl, 0x0B);
  EXPECT_TRUE(com.uart->irq_level()) << "OUT2 on over a pending condition";
}

TEST(UartTest, LineSettingsReachTheLineWhenTheDivisorLatchCloses) {
  using W = std::pair<uint16_t, uint8_t>;
  const struct {
    const char* name;
    std::vector<W> writes;
    LineSettings expected;
  } kCases[] = {
      {"115200 8N1",
       {{reg::kLineControl, 0x83},
        {reg::kData, 0x01},
        {reg::kInterruptEnable, 0x00},
        {reg::kLineControl, 0x03}},
       {1, 8, 'N', 1, false}},
      {"2400 7E1",
       {{reg::kLineControl, 0x9A},
        {reg::kData, 0x30},
        {reg::kInterruptEnable, 0x00},
        {reg::kLineControl, 0x1A}},
       {48, 7, 'E', 1, false}},
      {"50 bps, both divisor bytes",
       {{reg::kLineControl, 0x80},
        {reg::kData, 0x00},
        {reg::kInterruptEnable, 0x09},
        {reg::kLineControl, 0x03}},
       {0x0900, 8, 'N', 1, false}},
      {"5 data bits, odd, 2 stop", {{reg::kLineControl, 0x0C}}, {12, 5, 'O', 2, false}},
      {"6 data bits, mark", {{reg::kLineControl, 0x29}}, {12, 6, 'M', 1, false}},
      {"8 data bits, space", {{reg::kLineControl, 0x3B}}, {12, 8, 'S', 1, false}},
      {"break", {{reg::kLineControl, 0x43}}, {12, 8, 'N', 1, true}},
      {"break released again",
       {{reg::kLineControl, 0x43}, {reg::kLineControl, 0x03}},
       {12, 8, 'N', 1, false}},
  };
  for (const auto& c : kCases) {
    Com1 com;
    for (const W& w : c.writes)
      com.Write(w.first, w.second);
    EXPECT_EQ(com.line->settings, c.expected) << c.name;
  }
}

TEST(UartTest, DivisorLatchSharesTheDataAndEnablePorts) {
  Com1 com;
  com.Write(reg::kInterruptEnable, 0x05);
  com.Write(reg::kLineControl, 0x9A);  // 7E1 with DLAB
  com.Write(reg::kData, 0x06);
  com.Write(reg::kInterruptEnable, 0x00);
  EXPECT_EQ(com.line->settings, LineSettings{}) << "nothing reported while DLAB is set";
  EXPECT_EQ(com.line->received, "") << "a divisor byte is not a byte sent";
  EXPECT_EQ(com.Read(reg::kData), 0x06);
  EXPECT_EQ(com.Read(reg::kInterruptEnable), 0x00);
  com.Write(reg::kLineControl, 0x1A);
  EXPECT_EQ(com.line->settings, (LineSettings{6, 7, 'E', 1, false}));
  EXPECT_EQ(com.Read(reg::kInterruptEnable), 0x05) << "IER untouched by the DLM write";
  com.Write(reg::kScratch, 0x5A);
  EXPECT_EQ(com.Read(reg::kScratch), 0x5A);
}

TEST(UartTest, LoopbackFeedsTheReceiverAndTheModemInputsFromModemControl) {
  Com1 com;
  const struct {
    uint8_t mcr;
    uint8_t msr;  // read once after the write, which clears its change bits
  } kSteps[] = {
      {0x11, 0x29},  // DTR -> DSR; CTS and DCD fell
      {0x1F, 0xF9},  // all four on: CTS, RI, DCD rose (no trailing edge on a rise)
      {0x10, 0x0F},  // all four off: RI's trailing edge
  };
  for (const auto& s : kSteps) {
    com.Write(reg::kModemControl, s.mcr);
    EXPECT_EQ(com.Read(reg::kModemStatus), s.msr) << "MCR " << int(s.mcr);
    EXPECT_FALSE(com.line->dtr || com.line->rts) << "output pins inactive in loopback";
  }

  com.line->Send("L");
  com.Write(reg::kData, 'Q');
  EXPECT_EQ(com.line->received, "");
  EXPECT_EQ(com.Read(reg::kLineStatus), 0x61);
  EXPECT_EQ(com.Read(reg::kData), 'Q');
  com.machine->Pump();
  EXPECT_EQ(com.Read(reg::kLineStatus), 0x60) << "the line's byte waits out the loopback";

  com.Write(reg::kModemControl, 0x03);
  EXPECT_TRUE(com.line->dtr);
  EXPECT_EQ(com.Read(reg::kModemStatus), 0xBB) << "the line's inputs again";
  EXPECT_EQ(com.Read(reg::kData), 'L');
}

TEST(UartTest, NothingAttachedTakesEveryByteAndGivesNone) {
  Com1 com(false);
  com.Write(reg::kInterruptEnable, 0x0F);
  for (char c : std::string("lost"))
    com.Write(reg::kData, uint8_t(c));
  com.machine->Pump();
  EXPECT_EQ(com.Read(reg::kLineStatus), 0x60);
  EXPECT_EQ(com.Read(reg::kModemStatus), 0x00) << "no carrier, CTS, DSR or ring";
  EXPECT_EQ(com.Read(reg::kInterruptId), 0x02);
  EXPECT_EQ(com.Read(reg::kInterruptId), 0x01);
}

// A byte moving either way is activity: the machine must not go to sleep on the host while
// a caller is typing or output is flowing.
TEST(UartTest, MovingBytesKeepsTheMachineAwake) {
  const struct {
    const char* name;
    std::function<void(Com1&)> between_polls;
    uint64_t expected_waits;
  } kCases[] = {
      {"nothing moves", [](Com1&) {}, 1},
      {"a byte arrives", [](Com1& com) { com.line->Send("k"); }, 0},
      {"a byte leaves", [](Com1& com) { com.Write(reg::kData, 'k'); }, 0},
      {"a byte is refused",
       [](Com1& com) {
         com.line->accept_limit = 0;
         com.Write(reg::kData, 'k');
       },
       1},
  };
  for (const auto& c : kCases) {
    Com1 com;
    for (int i = 1; i < Machine::IdleRule::kIdlePollsBeforeWait; ++i)
      com.machine->IdlePoll();
    c.between_polls(com);
    com.machine->IdlePoll();
    EXPECT_EQ(com.machine->host_waits(), c.expected_waits) << c.name;
  }
}

}  // namespace
