#include "host/line/shared_line.h"

#include <gtest/gtest.h>

#include "harness/fakes.h"
#include "platform/machine.h"

namespace electa::host {
namespace {

// --com=stdio puts every standard port on the caller's stream; the door opens one of them.
TEST(SharedLine, OnlyThePortTheProgramOpensReceivesAndTheOthersStealNothing) {
  testing::FakeClock clock;
  testing::FakeLine stream;
  stream.Send("AB");
  SharedLine shared(stream);
  platform::MachineConfig config;
  config.uarts = {{0x3F8, 4, shared.AddPort()}, {0x2F8, 3, shared.AddPort()}};
  platform::Wiring wiring;
  wiring.clock = &clock;
  platform::Machine machine(config, wiring);

  for (int i = 0; i < 4; ++i)
    machine.Pump();
  EXPECT_EQ(machine.In(0x3FD) & 0x01, 0) << "COM1, never opened, took a byte";
  EXPECT_EQ(machine.In(0x2FD) & 0x01, 0) << "nobody receives before a port is opened";

  machine.Out(0x2F8, 'x');  // the door speaks on COM2
  std::string got;
  for (int i = 0; i < 10 && got.size() < 2; ++i) {
    if (machine.In(0x2FD) & 0x01) got.push_back(char(machine.In(0x2F8)));
  }
  EXPECT_EQ(got, "AB");
  EXPECT_FALSE(config.uarts[0].line->may_receive()) << "COM1 is not asked any more";
  EXPECT_EQ(stream.received, "x");
  EXPECT_EQ(machine.In(0x3FD) & 0x01, 0);
  machine.Out(0x3F8, 'y');  // a stray byte on COM1 still goes out, but takes nothing
  EXPECT_EQ(stream.received, "xy");
  stream.Send("C");
  machine.Pump();
  EXPECT_EQ(machine.In(0x3FD) & 0x01, 0);
  EXPECT_NE(machine.In(0x2FD) & 0x01, 0);

  // Either port's carrier is the stream's.
  stream.inputs.dcd = false;
  machine.Pump();
  EXPECT_EQ(machine.In(0x3FE) & 0x80, 0);
  EXPECT_EQ(machine.In(0x2FE) & 0x80, 0);
}

}  // namespace
}  // namespace electa::host
