// The serial driver's opening and closing on the emulated UARTs and interrupt controllers:
// what CommOpen programs and refuses, which port finds which UART, and what CommClose gives
// back.
#include "lowlevel/serial/serial_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "serial_fixture.h"

namespace electa::lowlevel {
namespace {

using platform::LineSettings;

TEST_F(SerialTest, OpenProgramsRateAndFrame) {
  const struct {
    int baud_code, parity, stop_bits, data_bits;
    LineSettings expected;
  } kCases[] = {
      {50, 0, 1, 8, {2304, 8, 'N', 1}}, {110, 0, 1, 8, {1047, 8, 'N', 1}},
      {134, 0, 1, 8, {859, 8, 'N', 1}}, {2400, 2, 1, 7, {48, 7, 'E', 1}},
      {19200, 1, 2, 6, {6, 6, 'O', 2}}, {-384, 3, 1, 8, {3, 8, 'M', 1}},
      {-576, 4, 1, 5, {2, 5, 'S', 1}},  {-1152, 0, 1, 8, {1, 8, 'N', 1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.baud_code);
    SerialPc fresh;
    testing::FakeLine& line = fresh.BuildWithCom1();
    platform::Machine& m = *fresh.machine;
    EXPECT_EQ(fresh.Open(1, c.baud_code, c.parity, c.stop_bits, c.data_bits), 0);
    EXPECT_EQ(line.settings, c.expected);
    EXPECT_EQ(m.In(kCom1 + 1), 0x0F);  // all four interrupt sources
    EXPECT_EQ(m.In(kCom1 + 4), 0x0B);  // DTR, RTS, OUT2
    EXPECT_EQ(m.In(0x21) & 0x10, 0);   // line 4 unmasked
    EXPECT_EQ(m.RoutineName(m.GetVector(0x0C)), "serial driver line 4");
  }
}

TEST_F(SerialTest, OpenChecksInOrderAndTouchesNothingUntilAllPass) {
  testing::FakeLine& line = BuildWithCom1();
  BoardLeavesUart(*machine);
  const LineSettings board_settings = line.settings;
  const PcPicture before = TakePicture(*machine);
  const struct {
    int port, baud_code, parity, stop_bits, data_bits, error;
  } kCases[] = {
      {0, 2400, 0, 1, 8, -1},  {17, 2400, 0, 1, 8, -1}, {0, 28800, 9, 9, 9, -1},
      {1, 28800, 0, 1, 8, -2}, {1, 38400, 0, 1, 8, -2}, {1, 28800, 9, 9, 9, -2},
      {1, 2400, 5, 1, 8, -3},  {1, 2400, -1, 1, 8, -3}, {1, 2400, 9, 9, 9, -3},
      {1, 2400, 0, 0, 8, -4},  {1, 2400, 0, 3, 8, -4},  {1, 2400, 0, 9, 9, -4},
      {1, 2400, 0, 1, 4, -5},  {1, 2400, 0, 1, 9, -5},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Open(c.port, c.baud_code, c.parity, c.stop_bits, c.data_bits), c.error)
        << c.port << " " << c.baud_code << " " << c.parity << " " << c.stop_bits << " "
        << c.data_bits;
  }
  EXPECT_EQ(Differences(*machine, before, TakePicture(*machine)), "");
  EXPECT_EQ(line.settings, board_settings);
}

TEST_F(SerialTest, NothingAnswersAtTheAddress) {
  // COM1 and COM3 are there, COM2's address reads FFh from the empty bus.
  pc.Line(kCom1, 4);
  pc.Line(kCom3, 4);
  Build();
  EXPECT_EQ(Open(2), -9);
  int count = 0, error = 0;
  driver().CommRxCount(2, count, error);
  EXPECT_EQ(error, -9);
  // The refused port claimed nothing: both blocks are still there for the others.
  EXPECT_EQ(Open(1), 0);
  EXPECT_EQ(Open(3), 0);
}

TEST_F(SerialTest, AThirdPortFindsBothBlocksTaken) {
  pc.Line(kCom1, 4);
  pc.Line(kCom2, 3);
  pc.Line(kCom3, 4);
  Build();
  EXPECT_EQ(Open(1), 0);
  EXPECT_EQ(Open(2), 0);
  EXPECT_EQ(Open(3), -26);
  int error = 0;
  driver().CommCtsFlowOn(3, error);
  EXPECT_EQ(error, -26);
  // A closed port keeps its block.
  driver().CommClose(1, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Open(3), -26);
  EXPECT_EQ(Open(1), 0);
}

// Every operation with a port argument, as one call that sets its error.
struct PortOperation {
  const char* name;
  bool needs_open;
  std::function<void(SerialDriver&, int port, int& error)> call;

  int ErrorFor(SerialDriver& driver, int port) const {
    int error = 99;
    call(driver, port, error);
    return error;
  }
};

std::vector<PortOperation> PortOperations() {
  return {
      {"CommClose", true, [](SerialDriver& d, int p, int& e) { d.CommClose(p, e); }},
      {"CommSend", true, [](SerialDriver& d, int p, int& e) { d.CommSend(p, "x", e); }},
      {"CommRead", true,
       [](SerialDriver& d, int p, int& e) { EXPECT_EQ(d.CommRead(p, 10, e), ""); }},
      {"CommRxCount", true,
       [](SerialDriver& d, int p, int& e) {
         int c = 0;
         d.CommRxCount(p, c, e);
       }},
      {"CommTxStatus", true,
       [](SerialDriver& d, int p, int& e) {
         int s = 0, n = 0;
         d.CommTxStatus(p, s, n, e);
       }},
      {"CommModemStatus", true,
       [](SerialDriver& d, int p, int& e) {
         ModemBits b;
         d.CommModemStatus(p, b, e);
       }},
      {"CommSuspend", true, [](SerialDriver& d, int p, int& e) { d.CommSuspend(p, e); }},
      {"CommResume", true, [](SerialDriver& d, int p, int& e) { d.CommResume(p, e); }},
      {"CommCtsFlowOn", false, [](SerialDriver& d, int p, int& e) { d.CommCtsFlowOn(p, e); }},
      {"CommCtsFlowOff", false, [](SerialDriver& d, int p, int& e) { d.CommCtsFlowOff(p, e); }},
  };
}

TEST_F(SerialTest, OperationsCheckThePortNumberAndWhetherItIsOpen) {
  BuildWithCom1();
  for (const PortOperation& op : PortOperations()) {
    SCOPED_TRACE(op.name);
    EXPECT_EQ(op.ErrorFor(driver(), 0), -1);
    EXPECT_EQ(op.ErrorFor(driver(), 17), -1);
    EXPECT_EQ(op.ErrorFor(driver(), 1), op.needs_open ? -7 : 0);  // claimed, never opened
  }
  EXPECT_EQ(Open(1), 0);
  int error = 99;
  driver().CommClose(1, error);
  for (const PortOperation& op : PortOperations()) {
    SCOPED_TRACE(op.name);
    EXPECT_EQ(op.ErrorFor(driver(), 1), op.needs_open ? -7 : 0);  // closed again
  }
}

TEST_F(SerialTest, SetAddressMovesAPortAtItsNextOpen) {
  testing::FakeLine& line = pc.Line(0x2A0, 5);
  Build();
  const struct {
    int port, irq, error;
  } kRefused[] = {{1, 16, -14}, {1, -1, -14}, {0, 5, -1}, {17, 5, -1}};
  for (const auto& c : kRefused) {
    int error = 99;
    driver().CommSetAddress(c.port, 0x2A0, c.irq, error);
    EXPECT_EQ(error, c.error) << c.port << " " << c.irq;
  }
  EXPECT_EQ(Open(1), -9);  // the refused calls changed nothing: 3F8h is empty
  int error = 99;
  driver().CommSetAddress(1, 0x2A0, 5, error);
  EXPECT_EQ(error, 0);
  ASSERT_EQ(Open(1, 9600), 0);
  line.Send("hi");
  machine->Pump();
  EXPECT_EQ(RxCount(), 2);  // by interrupt on line 5, no tick needed
  EXPECT_EQ(machine->RoutineName(machine->GetVector(0x0D)), "serial driver line 5");
}

// Mistyped addresses: over the timer, whose write-only mode register reads FFh where the
// line status should be, nothing answers; 3F6h puts the line status on COM1's line control
// (data ready seems set) and the interrupt identification on COM1's receiver, which holds
// an even byte: "another condition pending" for ever. The driver's service still returns.
TEST_F(SerialTest, AnAddressWithNoUartBehindItHangsNothing) {
  pc.Line(kCom1, 4);
  Build();
  pc.clock.step_per_reading = 1;  // time passes while the driver reads, as on a real PC
  int error = 99;
  driver().CommSetAddress(1, 0x3E, 4, error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(Open(1), -9);

  driver().CommSetAddress(2, 0x3F6, 3, error);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(Open(2), 0);  // after the drain's second
  EXPECT_EQ(Send("hello", 2), 0);
  PassTicks(4);                      // the tick's poll serves the port, and comes back
  EXPECT_EQ(RxCount(2), kRingSize);  // the FFh the empty bus reads where the data should be
  driver().CommClose(2, error);
  EXPECT_EQ(error, 0);
}

TEST_F(SerialTest, Ps2TableFromTheSystemModel) {
  const struct {
    uint8_t model, submodel;
    bool ps2;
  } kModels[] = {
      {0xFA, 0x00, true}, {0xF8, 0x00, true},  {0xFC, 0x04, true},  {0xFC, 0x05, true},
      {0xFC, 0x09, true}, {0xFC, 0x01, false}, {0xFC, 0x00, false}, {0xFE, 0x04, false},
  };
  for (const auto& c : kModels) {
    SCOPED_TRACE(std::to_string(c.model) + "/" + std::to_string(c.submodel));
    // Port 3 of a PS/2 lies at 3220h on line 3; elsewhere at 3E8h, where nothing is.
    SerialPc fresh;
    fresh.pc.Line(0x3220, 3);
    platform::MachineConfig config;
    config.model = c.model;
    config.submodel = c.submodel;
    fresh.Build(config);
    platform::Machine& m = *fresh.machine;
    EXPECT_EQ(fresh.Open(3), c.ps2 ? 0 : -9);
    if (c.ps2) {
      EXPECT_EQ(m.RoutineName(m.GetVector(0x0B)), "serial driver line 3");
    }
  }
}

TEST_F(SerialTest, Ps2TableOnRequest) {
  pc.Line(0x4228, 3);
  Build();
  driver().CommUsePs2Ports();
  EXPECT_EQ(Open(6), 0);
  EXPECT_EQ(machine->RoutineName(machine->GetVector(0x0B)), "serial driver line 3");
}

TEST_F(SerialTest, BiosPortAddressesReplaceTheDefaults) {
  // The BIOS found COM2 at 2A0h; its line stays 3.
  testing::FakeLine& line = pc.Line(0x2A0, 3);
  Build();
  machine->memory().Write16(platform::bda::kSerialPorts + 2, 0x2A0);
  ASSERT_EQ(Open(2), 0);
  line.Send("x");
  machine->Pump();
  EXPECT_EQ(RxCount(2), 1);
}

TEST_F(SerialTest, LineOfTheSecondControllerUnmasksTheCascadeAndEndsBothInterrupts) {
  testing::FakeLine& line = pc.Line(kCom1, 10);
  Build();
  machine->Out(0x21, uint8_t(machine->In(0x21) | 0x04));
  const uint8_t master_before = machine->In(0x21);
  const platform::FarPtr vector_before = machine->GetVector(0x72);
  int error = 99;
  driver().CommSetAddress(1, kCom1, 10, error);
  ASSERT_EQ(Open(1), 0);
  EXPECT_EQ(machine->In(0xA1) & 0x04, 0);
  EXPECT_EQ(machine->In(0x21), master_before & ~0x04);
  // Each byte is its own interrupt; the second comes only if the first was ended at both
  // controllers.
  line.Send("a");
  machine->Pump();
  line.Send("b");
  machine->Pump();
  EXPECT_EQ(RxCount(), 2);
  driver().CommClose(1, error);
  EXPECT_NE(machine->In(0xA1) & 0x04, 0);
  EXPECT_EQ(machine->GetVector(0x72), vector_before);
}

TEST_F(SerialTest, TwoPortsOnOneLineShareItUntilTheLastCloses) {
  pc.Line(kCom1, 4);
  testing::FakeLine& com3 = pc.Line(kCom3, 4);
  Build();
  const platform::FarPtr board_vector = machine->GetVector(0x0C);
  ASSERT_EQ(Open(1), 0);
  ASSERT_EQ(Open(3), 0);
  int error = 99;
  driver().CommClose(1, error);
  EXPECT_EQ(machine->RoutineName(machine->GetVector(0x0C)), "serial driver line 4");
  com3.Send("abc");
  machine->Pump();
  EXPECT_EQ(RxCount(3), 3);
  driver().CommClose(3, error);
  EXPECT_EQ(machine->GetVector(0x0C), board_vector);
}

TEST_F(SerialTest, CloseGivesTheUartBackAndKeepsTheCallerOnLine) {
  testing::FakeLine& line = BuildWithCom1();
  BoardLeavesUart(*machine);
  const PcPicture before = TakePicture(*machine);
  const LineSettings board_settings = line.settings;
  ASSERT_EQ(Open(1, 9600), 0);
  EXPECT_EQ(Send("bye"), 0);
  int error = 99;
  driver().CommClose(1, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(line.received, "bye");
  // The tick service and the termination hooks stay until the program ends.
  EXPECT_EQ(Differences(*machine, before, TakePicture(*machine), {0x1C, 0x20, 0x21}), "");
  EXPECT_EQ(line.settings, board_settings);
  EXPECT_TRUE(line.dtr);  // never hung up
}

TEST_F(SerialTest, OpeningAnOpenPortAgainStillRestoresTheBoardsUart) {
  BuildWithCom1();
  BoardLeavesUart(*machine);
  const PcPicture before = TakePicture(*machine);
  ASSERT_EQ(Open(1, 9600), 0);
  ASSERT_EQ(Open(1, 19200), 0);
  int error = 99;
  driver().CommClose(1, error);
  EXPECT_EQ(Differences(*machine, before, TakePicture(*machine), {0x1C, 0x20, 0x21}), "");
}

}  // namespace
}  // namespace electa::lowlevel
