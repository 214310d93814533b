// OpenCommPort on the emulated PC: the port opened from the caller record and the options,
// and the two failures that end the door with a message on the local screen.
#include "door/open_comm_port.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "harness/fakes.h"
#include "harness/scenario.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/local_screen.h"

namespace electa::door {
namespace {

using platform::LineSettings;
constexpr uint16_t kCom1 = 0x3F8;

// A door as a drop-file reader has it when it opens the port: the two local windows, window
// 1 current, a caller on port 1 at 2400 bits per second with 8 data bits.
struct DoorAtOpen {
  void Build() {
    machine = &pc.Build();
    rt = std::make_unique<runtime::Runtime>(*machine, "");
    door = std::make_unique<terminal::Door>(*machine, *rt);
    int error = 0;
    door->library.windows().DefineWindow(1, 0, 1, 1, 23, 80, error);
    door->library.windows().DefineWindow(2, 0, 24, 1, 25, 80, error);
    door->CurrentWindow = 1;
    door->caller.CommPort = 1;
    door->caller.PortSpeed = 2400;
    door->caller.DataBits = 8;
  }
  // True when the door ended, as a start-up that cannot go on.
  bool Ends(const std::string& irq_text = "", const std::string& addr_text = "") {
    try {
      OpenCommPort(*door, irq_text, addr_text);
      return false;
    } catch (const platform::ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, platform::exit_code::kStartupFailed);
      return true;
    }
  }
  // The attribute of the text's first cell in the caller window, or -1 when it is not shown.
  int ShownIn(const std::string& text) {
    const std::string cells = testing::ScreenCells(*machine);
    for (int row = 1; row <= 23; ++row) {
      const size_t column = testing::ScreenRow(cells, row).find(text);
      if (column != std::string::npos) return testing::ScreenAttribute(cells, row, int(column) + 1);
    }
    return -1;
  }
  int RxCount() {
    int count = -1, error = 0;
    door->library.serial().CommRxCount(1, count, error);
    return count;
  }

  testing::TestPc pc;
  platform::Machine* machine = nullptr;
  std::unique_ptr<runtime::Runtime> rt;
  std::unique_ptr<terminal::Door> door;
};

class OpenCommPortTest : public ::testing::Test, public DoorAtOpen {};

TEST_F(OpenCommPortTest, RateAndFrameComeFromTheCallerRecord) {
  const struct {
    int32_t port_speed, locked_baud;
    float data_bits;
    int32_t speed_after;
    LineSettings expected;
  } kCases[] = {
      {2400, 0, 8, 2400, {48, 8, 'N', 1}},     {2400, 0, 7, 2400, {48, 7, 'E', 1}},
      {2400, 38400, 8, 38400, {3, 8, 'N', 1}}, {19200, 0, 8, 19200, {6, 8, 'N', 1}},
      {38400, 0, 8, 38400, {3, 8, 'N', 1}},    {57600, 0, 8, 57600, {2, 8, 'N', 1}},
      {76800, 0, 8, 76800, {1, 8, 'N', 1}},    {115200, 0, 8, 115200, {1, 8, 'N', 1}},
      {300, 9600, 7, 9600, {12, 7, 'E', 1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.port_speed) + " locked " + std::to_string(c.locked_baud));
    DoorAtOpen t;
    testing::FakeLine& line = t.pc.Line(kCom1, 4);
    t.Build();
    t.door->caller.PortSpeed = c.port_speed;
    t.door->startup.LockedBaud = c.locked_baud;
    t.door->caller.DataBits = c.data_bits;
    EXPECT_FALSE(t.Ends());
    EXPECT_EQ(line.settings, c.expected);
    EXPECT_EQ(t.door->caller.PortSpeed, c.speed_after);
  }
}

TEST_F(OpenCommPortTest, OpensWithTheCtsHandshake) {
  testing::FakeLine& line = pc.Line(kCom1, 4);
  Build();
  line.inputs.cts = false;
  ASSERT_FALSE(Ends());
  int error = 0;
  door->library.serial().CommSend(1, "vote", error);
  EXPECT_EQ(line.received, "");
  line.inputs.cts = true;
  pc.clock.Advance(60'000);
  machine->Pump();
  EXPECT_EQ(line.received, "vote");
}

TEST_F(OpenCommPortTest, AFailedOpenShowsItsCodeInLightRedAndEndsTheDoor) {
  const struct {
    float comm_port;
    int32_t port_speed;
    const char* message;
  } kCases[] = {
      {0, 2400, "Error -1 opening comm port"},
      {17, 2400, "Error -1 opening comm port"},
      {1, 28800, "Error -2 opening comm port"},
      {2, 2400, "Error -9 opening comm port"},  // nothing at 2F8h
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    DoorAtOpen t;
    t.pc.Line(kCom1, 4);
    t.Build();
    t.door->caller.CommPort = c.comm_port;
    t.door->caller.PortSpeed = c.port_speed;
    EXPECT_TRUE(t.Ends());
    EXPECT_EQ(t.ShownIn(c.message), 0x0C);
    EXPECT_EQ(t.pc.console.text, std::string(c.message) + "\r\n");
  }
}

TEST_F(OpenCommPortTest, ALineAbove15EndsTheDoorBeforeThePortIsTouched) {
  testing::FakeLine& line = pc.Line(kCom1, 4);
  Build();
  terminal::LocalColor(*door, 14, 1);
  const LineSettings board_settings = line.settings;
  const platform::FarPtr line_vector = machine->GetVector(0x0C);
  EXPECT_TRUE(Ends("IRQ=16", "ADDR=&H2A0"));
  EXPECT_EQ(ShownIn("Not able to set new IRQ and Address"), 0x1E);  // the current colour
  EXPECT_EQ(pc.console.text, "Not able to set new IRQ and Address\r\n");
  EXPECT_EQ(line.settings, board_settings);
  EXPECT_EQ(machine->GetVector(0x0C), line_vector);
}

TEST_F(OpenCommPortTest, AnOptionFigureTooLargeIsRefusedNotAnOverflow) {
  const struct {
    std::string irq, addr, refusal;
  } kCases[] = {
      {"IRQ=99999", "ADDR=&H2A0", "Not able to set new IRQ and Address\r\n"},
      {"IRQ=-3", "ADDR=&H2A0", "Not able to set new IRQ and Address\r\n"},
      // Beyond what the number rule itself can hold: an overflow there, held here.
      {"IRQ=" + std::string(400, '9'), "ADDR=&H2A0", "Not able to set new IRQ and Address\r\n"},
      {"IRQ=4", "ADDR=&H123456789", "Error -9 opening comm port\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.irq + " " + c.addr);
    DoorAtOpen t;
    t.pc.Line(kCom1, 4);
    t.Build();
    EXPECT_TRUE(t.Ends(c.irq, c.addr));
    EXPECT_EQ(t.pc.console.text, c.refusal);
  }
}

TEST_F(OpenCommPortTest, TheOptionsMoveThePortOnlyTogether) {
  const struct {
    const char* irq_text;
    const char* addr_text;
    uint16_t uart_base;
    int uart_line;
  } kCases[] = {
      {"IRQ=5", "ADDR=&H2A0", 0x2A0, 5},
      {"IRQ=5", "", kCom1, 4},
      {"", "ADDR=&H2A0", kCom1, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.irq_text) + " " + c.addr_text);
    DoorAtOpen t;
    testing::FakeLine& line = t.pc.Line(c.uart_base, c.uart_line);
    t.Build();
    ASSERT_FALSE(t.Ends(c.irq_text, c.addr_text));
    // The byte comes by interrupt at once only when the driver serves the UART's own line.
    line.Send("1");
    t.machine->Pump();
    EXPECT_EQ(t.RxCount(), 1);
  }
}

}  // namespace
}  // namespace electa::door
