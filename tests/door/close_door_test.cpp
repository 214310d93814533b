/*
 * Ends the door through terminal::EndDoor and checks the goodbye on the local and the caller's
 * screen, the write-back, the DOS sharing values and the serial port. The fixture installs a
 * write-back step that only counts its calls, so a second one would show when the goodbye runs
 * twice. Remote tests let the carrier drop or the time run out during the goodbye's pauses, which
 * starts it again. The tests at the end time WaitWithCarrierCheck by itself.
 */
#include "door/close_door.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/closing_steps.h"
#include "harness/caller_terminal.h"
#include "harness/case_name.h"
#include "lowlevel/dos/dos_services.h"
#include "platform/dos.h"
#include "platform/program_end.h"
#include "terminal/door_events.h"
#include "terminal/door_fixture.h"

namespace electa::testing {
namespace {

class CloseDoorTest : public ::testing::Test {
 protected:
  // The retry values 5 and 2 set here differ from the 3 and 1 the close leaves, so a test can tell
  // a reset from values nobody touched.
  void SetUp() override {
    door::ClosingSteps steps;
    steps.write_back = [this](terminal::Door&) { ++write_backs; };
    door::InstallCloseDoor(f.door, steps);
    // What start-up sets while the door runs.
    lowlevel::SetSharingRetry(f.machine, 5, 2);
  }

  // Ends the door the way every part of it does; the exit code, or -1 if it returned.
  int Close() {
    try {
      terminal::EndDoor(f.door);
    } catch (const platform::ProgramEnd& end) {
      return end.exit_code;
    }
    return -1;
  }

  std::string LocalText() {
    std::string text;
    for (int row = 1; row <= 23; ++row)
      text += f.Row(row) + "\n";
    return text;
  }

  // Searches the blocks for the port's number. Without a match it returns a default record, static
  // so that the reference stays valid after the return.
  const lowlevel::PortRecord& Port() {
    for (const lowlevel::ChannelBlock& block : f.door.library.state().blocks) {
      if (block.port == DoorFixture::kComPort) return block.port_record;
    }
    static const lowlevel::PortRecord none;
    return none;
  }

  DoorFixture f;
  int write_backs = 0;
};

TEST_F(CloseDoorTest, LocalCallSaysGoodbyeLocallyAndEnds) {
  EXPECT_EQ(Close(), 0);
  EXPECT_EQ(f.Row(1).substr(0, 26), "Closing Door . . . Click! ");
  EXPECT_EQ(f.Row(2).substr(0, 56), "Returning you to THE TEST BOARD . . . Please wait . . . ");
  // Colours: "Closing Door " green, the dots magenta, "Click!" light red; the board line
  // yellow with magenta dots and "Please wait" white.
  EXPECT_EQ(f.Attribute(1, 1), 0x0A);
  // Columns count from 1: "Closing Door " fills 13, so the first dot stands in 14, and three dots
  // of two cells each put "Click!" at 20.
  EXPECT_EQ(f.Attribute(1, 14), 0x0D);
  EXPECT_EQ(f.Attribute(1, 20), 0x0C);
  EXPECT_EQ(f.Attribute(2, 1), 0x0E);
  EXPECT_EQ(f.Attribute(2, 33), 0x0D);
  EXPECT_EQ(f.Attribute(2, 39), 0x0F);
  EXPECT_EQ(f.caller.received, "");
  EXPECT_EQ(write_backs, 1);
  EXPECT_EQ(f.machine.dos().sharing_retries(), 3);
  EXPECT_EQ(f.machine.dos().sharing_delay(), 1);
  // One second passes before each of the three dots, and the second line adds none.
  EXPECT_EQ(f.pc.clock.Now(), Clock(12, 0, 3));
}

TEST_F(CloseDoorTest, WithoutSharingTheRetryValuesStay) {
  // Only a door that ran with sharing resets the values; here those of SetUp must come through the
  // close.
  f.door.startup.SharingActive = 0;
  EXPECT_EQ(Close(), 0);
  EXPECT_EQ(f.machine.dos().sharing_retries(), 5);
  EXPECT_EQ(f.machine.dos().sharing_delay(), 2);
}

TEST_F(CloseDoorTest, RemoteCallSeesTheLineGrowEachSecondAndThePortIsLetGo) {
  f.OpenRemote();
  std::vector<MachineTime> dots;
  DoorEvents events(f);
  for (int n = 0; n < 3; ++n)
    events.WhenCallerSees(". ", [&] { dots.push_back(f.pc.clock.Now()); });
  lowlevel::PortRecord at_end;
  f.rt.OnExit([&] { at_end = Port(); });
  EXPECT_EQ(Close(), 0);
  EXPECT_EQ(dots, (std::vector<MachineTime>{Clock(12, 0, 1), Clock(12, 0, 2), Clock(12, 0, 3)}));

  CallerTerminal screen;
  screen.Feed(f.caller.received);
  EXPECT_EQ(screen.Row(1), "Closing Door . . . Click!");
  EXPECT_EQ(screen.Row(2), "Returning you to THE TEST BOARD . . . Please wait . . .");
  EXPECT_EQ(write_backs, 1);
  EXPECT_EQ(at_end.open, 0);
  EXPECT_EQ(at_end.cts_flow, 0);
}

TEST_F(CloseDoorTest, PortNamedCom0IsLeftAsItIs) {
  f.OpenRemote();
  f.door.caller.PortName = "COM0:";
  // As the program ends, before the driver's own termination hooks put the UART back.
  lowlevel::PortRecord at_end;
  f.rt.OnExit([&] { at_end = Port(); });
  EXPECT_EQ(Close(), 0);
  // Both stay 1 where the test before expects 0; the port's name is the only difference in the
  // set-up.
  EXPECT_EQ(at_end.open, 1);
  EXPECT_EQ(at_end.cts_flow, 1);
}

// The carrier drops in the first, second or third pause of the goodbye.
class CarrierLostInPause : public CloseDoorTest, public ::testing::WithParamInterface<int> {};

TEST_P(CarrierLostInPause, ClosesAgainLocallyAndWritesBackOnce) {
  const int pause = GetParam();
  f.OpenRemote();
  DoorEvents events(f);
  // The middle of the chosen pause, in microseconds: pause 2 gives 12:00:00 + 1'000'000 + 500'000,
  // or 12:00:01.5.
  events.At(Clock(12, 0, 0) + MachineTime(pause - 1) * 1'000'000 + 500'000,
            [&] { f.caller.inputs.dcd = false; });
  EXPECT_EQ(Close(), 0);

  EXPECT_EQ(write_backs, 1);
  EXPECT_EQ(f.door.caller.PortSpeed, terminal::kLocalPortSpeed);
  const std::string caller_saw = f.caller.received;
  // A dot is printed after its pause, so a loss in pause 3 leaves two dots.
  EXPECT_EQ(Count(caller_saw, ". "), pause - 1);
  EXPECT_EQ(Count(caller_saw, "Click!"), 0);

  // The first goodbye stops at the lost carrier; the second is shown whole, locally.
  std::string first_goodbye = "Closing Door ";
  for (int n = 1; n < pause; ++n)
    first_goodbye += ". ";
  // The blank compared after the text shows that no further dot was printed.
  EXPECT_EQ(f.Row(1).substr(0, first_goodbye.size() + 1), first_goodbye + " ");
  EXPECT_EQ(f.Row(2).substr(0, 19), "Carrier Dropped... ");
  EXPECT_EQ(f.Attribute(2, 1), 0x0C);
  EXPECT_EQ(f.Row(3).substr(0, 26), "Closing Door . . . Click! ");
  EXPECT_EQ(f.Row(4).substr(0, 31), "Returning you to THE TEST BOARD");
  EXPECT_EQ(Count(LocalText(), "Returning you to"), 1);
}

INSTANTIATE_TEST_SUITE_P(Pauses, CarrierLostInPause, ::testing::Values(1, 2, 3));

TEST_F(CloseDoorTest, TimeRunningOutDuringTheGoodbyeAnnouncesItOnceAndWritesBackOnce) {
  f.OpenRemote();
  // One and a half seconds before the log-off minute, 12 * 60 + 1 = 721 or 12:01. The goodbye
  // takes three seconds, so the time runs out between its dots.
  f.pc.clock.Set(Clock(12, 0, 58) + 500'000);
  f.door.caller.LogoffTime = 12 * 60 + 1;
  EXPECT_EQ(Close(), 0);
  const std::string seen = f.caller.received;
  EXPECT_EQ(Count(seen, "Sorry, but your time is up!"), 1);
  // Two beginnings but one ending: time-up cuts the first goodbye short, and the second runs
  // through without announcing it again.
  EXPECT_EQ(Count(seen, "Closing Door "), 2);
  EXPECT_EQ(Count(seen, "Returning you to"), 1);
  EXPECT_EQ(write_backs, 1);
}

struct PauseCase {
  const char* name;
  MachineTime start;
  float seconds;
  MachineTime end;
};
using electa::testing::PrintTo;  // a case prints as its name

class WaitWithCarrierCheck : public ::testing::TestWithParam<PauseCase> {};

// The wait counts from the whole second, dropping the fraction: two seconds from 12:00:00.5 end at
// 12:00:02, after only 1.5.
TEST_P(WaitWithCarrierCheck, WaitsWholeSecondsOfTheClock) {
  const PauseCase& c = GetParam();
  DoorFixture f;
  f.OpenRemote();
  f.pc.clock.Set(c.start);
  door::WaitWithCarrierCheck(f.door, c.seconds);
  EXPECT_EQ(f.pc.clock.Now(), c.end);
}

// Three seconds from 23:59:58 would reach 0:00:01, yet the wait is over at 0:00:00, after two.
INSTANTIATE_TEST_SUITE_P(
    Pauses, WaitWithCarrierCheck,
    ::testing::Values(
        PauseCase{"TwoSeconds", Clock(12, 0, 0) + 500'000, 2, Clock(12, 0, 2)},
        PauseCase{"NoSeconds", Clock(12, 0, 0), 0, Clock(12, 0, 0)},
        // A pause that ends past midnight ends when the clock goes round.
        PauseCase{"OneSecondBeforeMidnight", Clock(23, 59, 59), 1, Clock(0, 0, 0, 21)},
        PauseCase{"ThreeSecondsBeforeMidnight", Clock(23, 59, 58), 3, Clock(0, 0, 0, 21)}),
    electa::testing::CaseName{});

// The carrier is gone before the wait begins, so the door must end without any time passing: the
// clock still reads 12:00:00.
TEST(WaitWithCarrierCheckLoss, LostCarrierEndsTheDoor) {
  DoorFixture f;
  f.OpenRemote();
  f.caller.inputs.dcd = false;
  EXPECT_THROW(door::WaitWithCarrierCheck(f.door, 1), platform::ProgramEnd);
  EXPECT_EQ(f.door.caller.PortSpeed, terminal::kLocalPortSpeed);
  EXPECT_EQ(f.pc.clock.Now(), Clock(12, 0, 0));
}

}  // namespace
}  // namespace electa::testing
