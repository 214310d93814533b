// The 8259A pair as a PC/AT wires it, driven through its four ports and the request lines.
#include "platform/pic.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using electa::platform::InterruptControllers;

// The pair as the BIOS leaves it, every line unmasked.
struct Pics {
  Pics() {
    pic.Out(0x21, 0x00);
    pic.Out(0xA1, 0x00);
  }
  // An edge on the line: the request is latched, the line is free for the next one.
  void Raise(int line) {
    pic.SetLine(line, true);
    pic.SetLine(line, false);
  }
  // The processor's acknowledge: the line taken, or -1.
  int Take() {
    int line = -1;
    uint8_t vector = 0;
    return pic.Acknowledge(line, vector) ? line : -1;
  }
  // A handler's non-specific end of interrupt: the slave first for its lines, then the master.
  void EndOfInterrupt(int line) {
    if (line >= 8) pic.Out(0xA0, 0x20);
    pic.Out(0x20, 0x20);
  }
  uint8_t ReadIsr(uint16_t command_port) {
    pic.Out(command_port, 0x0B);
    const uint8_t isr = pic.In(command_port);
    pic.Out(command_port, 0x0A);
    return isr;
  }

  InterruptControllers pic;
};

TEST(PicTest, StartsAsTheBiosProgrammedIt) {
  InterruptControllers fresh;
  EXPECT_EQ(fresh.In(0x21), 0xB8) << "timer, keyboard, cascade and floppy open";
  EXPECT_EQ(fresh.In(0xA1), 0xFF);
  EXPECT_EQ(fresh.master().vector_base(), 0x08);
  EXPECT_EQ(fresh.slave().vector_base(), 0x70);
}

TEST(PicTest, FixedPriorityPutsTheSlaveBetweenLinesOneAndThree) {
  const struct {
    std::vector<int> raised;
    std::vector<int> taken;
  } kCases[] = {
      {{5, 3, 1}, {1, 3, 5}},
      {{3, 9, 1}, {1, 9, 3}},
      {{7, 15, 8, 0}, {0, 8, 15, 7}},
      {{12, 10}, {10, 12}},
      {{2}, {}},  // the cascade input is not a device line
  };
  for (const auto& c : kCases) {
    Pics p;
    for (int line : c.raised)
      p.Raise(line);
    std::vector<int> taken;
    for (int line; (line = p.Take()) >= 0;) {
      taken.push_back(line);
      p.EndOfInterrupt(line);
    }
    EXPECT_EQ(taken, c.taken) << "first raised " << c.raised.front();
  }
}

TEST(PicTest, VectorsFollowTheBaseOfEachController) {
  Pics p;
  const struct {
    int line;
    uint8_t vector;
  } kCases[] = {{0, 0x08}, {4, 0x0C}, {7, 0x0F}, {8, 0x70}, {13, 0x75}, {15, 0x77}};
  for (const auto& c : kCases) {
    p.Raise(c.line);
    int line = -1;
    uint8_t vector = 0;
    ASSERT_TRUE(p.pic.Acknowledge(line, vector));
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(vector, c.vector) << "line " << c.line;
    p.EndOfInterrupt(line);
  }
}

TEST(PicTest, MaskedRequestsWaitLatchedUntilUnmasked) {
  Pics p;
  const struct {
    uint8_t master_mask, slave_mask;
    int line;
    bool passes;
  } kCases[] = {
      {0x00, 0x00, 4, true},   {0x10, 0x00, 4, false},  {0xEF, 0xFF, 4, true},
      {0x00, 0x04, 10, false}, {0x04, 0x00, 10, false},  // the cascade line masks the slave
      {0xFB, 0xFB, 10, true},  {0x01, 0x00, 0, false},
  };
  for (const auto& c : kCases) {
    p.pic.Out(0x21, c.master_mask);
    p.pic.Out(0xA1, c.slave_mask);
    EXPECT_EQ(p.pic.In(0x21), c.master_mask);
    EXPECT_EQ(p.pic.In(0xA1), c.slave_mask);
    p.Raise(c.line);
    EXPECT_EQ(p.pic.HasPending(), c.passes) << "line " << c.line;
    p.pic.Out(0x21, 0x00);
    p.pic.Out(0xA1, 0x00);
    EXPECT_EQ(p.Take(), c.line) << "line " << c.line << " once unmasked";
    p.EndOfInterrupt(c.line);
  }
}

TEST(PicTest, InServiceLineBlocksEqualAndLowerPriority) {
  const struct {
    int in_service;
    int raised;
    bool passes;
  } kCases[] = {
      {3, 1, true},
      {3, 0, true},
      {3, 9, true},  // the slave sits on line 2, above 3
      {3, 3, false},
      {3, 4, false},
      {3, 7, false},
      // A slave line in service holds master line 2 in service too: with normal nesting even
      // a higher slave line waits for the master's end of interrupt.
      {10, 8, false},
      {10, 11, false},
      {10, 3, false},
      {10, 1, true},
  };
  for (const auto& c : kCases) {
    Pics p;
    p.Raise(c.in_service);
    ASSERT_EQ(p.Take(), c.in_service);
    p.Raise(c.raised);
    EXPECT_EQ(p.pic.HasPending(), c.passes) << c.raised << " while " << c.in_service;
    p.EndOfInterrupt(c.in_service);
    if (!c.passes) {
      EXPECT_EQ(p.Take(), c.raised) << "after the end of interrupt";
    }
  }
}

TEST(PicTest, EndOfInterruptCommands) {
  // Line 3 in service, then line 1 nested above it: ISR = 0Ah.
  const struct {
    const char* name;
    uint8_t command;
    uint8_t isr_after;
  } kCases[] = {
      {"non-specific clears the highest in service", 0x20, 0x08},
      {"specific for line 3 under line 1", 0x63, 0x02},
      {"specific for line 1", 0x61, 0x08},
      {"specific for a line not in service", 0x65, 0x0A},
      {"OCW3 is no end of interrupt", 0x0A, 0x0A},
  };
  for (const auto& c : kCases) {
    Pics p;
    p.pic.Out(0xA1, 0xFF);
    p.Raise(3);
    ASSERT_EQ(p.Take(), 3);
    p.Raise(1);
    ASSERT_EQ(p.Take(), 1);
    ASSERT_EQ(p.ReadIsr(0x20), 0x0A);
    p.pic.Out(0x20, c.command);
    EXPECT_EQ(p.ReadIsr(0x20), c.isr_after) << c.name;
  }
}

TEST(PicTest, SlaveEndOfInterruptNeedsBothControllers) {
  Pics p;
  p.Raise(12);
  ASSERT_EQ(p.Take(), 12);
  EXPECT_EQ(p.ReadIsr(0x20), 0x04);
  EXPECT_EQ(p.ReadIsr(0xA0), 0x10);
  p.Raise(13);
  p.pic.Out(0xA0, 0x20);
  EXPECT_FALSE(p.pic.HasPending()) << "master line 2 still in service";
  p.pic.Out(0x20, 0x20);
  EXPECT_EQ(p.Take(), 13);
}

TEST(PicTest, InitialisationSequences) {
  const struct {
    const char* name;
    std::vector<std::pair<uint16_t, uint8_t>> words;  // ICW1 to the even port, then the odd
    uint8_t vector_base;
  } kCases[] = {
      {"cascade with ICW4", {{0x20, 0x11}, {0x21, 0x50}, {0x21, 0x04}, {0x21, 0x01}}, 0x50},
      {"single, no ICW4", {{0x20, 0x12}, {0x21, 0x68}}, 0x68},
      {"cascade, no ICW4", {{0x20, 0x10}, {0x21, 0x20}, {0x21, 0x04}}, 0x20},
      {"single with ICW4", {{0x20, 0x13}, {0x21, 0xA8}, {0x21, 0x01}}, 0xA8},
      {"the low three bits of ICW2 are the line",
       {{0x20, 0x11}, {0x21, 0x0F}, {0x21, 0x04}, {0x21, 0x01}},
       0x08},
  };
  for (const auto& c : kCases) {
    InterruptControllers fresh;
    fresh.SetLine(5, true);  // held high across the initialisation
    fresh.Out(0x21, 0xFF);
    for (const auto& [port, value] : c.words)
      fresh.Out(port, value);
    EXPECT_EQ(fresh.In(0x21), 0x00) << c.name << ": ICW1 clears the mask";
    EXPECT_EQ(fresh.In(0x20), 0x00) << c.name << ": and the requests";
    fresh.Out(0x21, 0xFE);  // the next odd-port write is OCW1 again
    EXPECT_EQ(fresh.In(0x21), 0xFE) << c.name;
    EXPECT_EQ(fresh.master().vector_base(), c.vector_base) << c.name;
    fresh.Out(0x21, 0x00);
    EXPECT_FALSE(fresh.HasPending()) << c.name << ": a level held high is no new edge";
    fresh.SetLine(5, false);
    fresh.SetLine(5, true);
    int line = -1;
    uint8_t vector = 0;
    ASSERT_TRUE(fresh.Acknowledge(line, vector)) << c.name;
    EXPECT_EQ(vector, c.vector_base + 5) << c.name;
  }
}

TEST(PicTest, Ocw3SelectsWhichRegisterTheCommandPortReads) {
  Pics p;
  p.pic.Out(0x21, 0x20);  // line 5 waits masked in the request register
  p.Raise(5);
  p.Raise(3);
  EXPECT_EQ(p.pic.In(0x20), 0x28) << "the request register after initialisation";
  ASSERT_EQ(p.Take(), 3);
  EXPECT_EQ(p.pic.In(0x20), 0x20);
  p.pic.Out(0x20, 0x0B);
  EXPECT_EQ(p.pic.In(0x20), 0x08) << "the in-service register";
  p.pic.Out(0x20, 0x08);
  EXPECT_EQ(p.pic.In(0x20), 0x08) << "OCW3 without the read bit keeps the choice";
  p.pic.Out(0x20, 0x0A);
  EXPECT_EQ(p.pic.In(0x20), 0x20);
  EXPECT_EQ(p.pic.In(0x21), 0x20) << "the odd port always reads the mask";
}

TEST(PicTest, EdgeTriggeredRequests) {
  Pics p;
  p.pic.SetLine(4, true);
  ASSERT_EQ(p.Take(), 4);
  p.EndOfInterrupt(4);
  EXPECT_FALSE(p.pic.HasPending()) << "a line that stays high asks once";
  p.pic.SetLine(4, true);
  EXPECT_FALSE(p.pic.HasPending()) << "high again is no edge";
  p.pic.SetLine(4, false);
  p.pic.SetLine(4, true);
  EXPECT_EQ(p.Take(), 4);
}

}  // namespace
