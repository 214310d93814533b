// The serial driver's removal at the program's end, however the end comes, and its staying
// through a child program: the UART registers, the controller masks and every vector must be
// as they were before the door.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "harness/end_code.h"
#include "runtime/run_time_error.h"
#include "runtime/shell.h"
#include "serial_fixture.h"

namespace electa::lowlevel {
namespace {

using platform::FarPtr;
using platform::Registers;

Registers Ah(uint8_t ah, uint8_t al = 0) {
  Registers regs;
  regs.ax = Registers::Word(ah, al);
  return regs;
}

// COM1 as the board left it, pictured, then opened and used as the door does.
struct DoorRun : SerialPc {
  DoorRun() {
    line = &BuildWithCom1();
    BoardLeavesUart(*machine);
    before = TakePicture(*machine);
    EXPECT_EQ(Open(1, 9600), 0);
    int error = 99;
    driver().CommCtsFlowOn(1, error);
    line->Send("1\r");
    EXPECT_EQ(Send("Thank you"), 0);
    PassTicks(1);
  }
  // Runs an end, which must unwind as the program's end with the exit code.
  void End(const std::function<void()>& end, int exit_code = 0) {
    EXPECT_EQ(testing::EndCode(end), exit_code);
  }
  void Int(uint8_t n, Registers regs) { machine->Int(n, regs); }
  std::string ChangesSinceBefore() { return Differences(*machine, before, TakePicture(*machine)); }

  testing::FakeLine* line = nullptr;
  PcPicture before;
};

TEST(SerialShutdownTest, EveryEndPutsThePcBackAsBeforeTheDoor) {
  const struct {
    const char* name;
    int exit_code;
    std::function<void(DoorRun&)> end;
  } kEnds[] = {
      {"runtime end", 0, [](DoorRun& d) { d.rt->End(0); }},
      {"run-time error", 1, [](DoorRun& d) { d.rt->ReportAndEnd(runtime::RunTimeError(62)); }},
      {"end while the sysop's shell runs", 0,
       [](DoorRun& d) {
         int error = 99;
         d.driver().CommSuspend(1, error);
         d.pc.shell.while_running = [&d] { d.rt->End(0); };
         runtime::Shell(*d.machine, "");
       }},
      {"DOS terminate 4Ch", 3, [](DoorRun& d) { d.Int(0x21, Ah(0x4C, 3)); }},
      {"DOS terminate 00h", 0, [](DoorRun& d) { d.Int(0x21, Ah(0x00)); }},
      {"INT 20h", 0, [](DoorRun& d) { d.Int(0x20, {}); }},
  };
  for (const auto& c : kEnds) {
    SCOPED_TRACE(c.name);
    DoorRun door;
    ASSERT_NE(door.ChangesSinceBefore(), "");
    door.End([&] { c.end(door); }, c.exit_code);
    EXPECT_EQ(door.ChangesSinceBefore(), "");
    EXPECT_TRUE(door.line->dtr);
    EXPECT_EQ(door.line->received, "Thank you");
  }
}

TEST(SerialShutdownTest, ShutdownHappensOnlyOnce) {
  DoorRun door;
  door.End([&] { door.Int(0x21, Ah(0x4C, 0)); });
  // Something takes the line after the driver left; the exit routines, when they run, must
  // not put back what the driver had found.
  const FarPtr other = door.machine->InstallRoutine([](Registers&) {}, "other");
  door.machine->SetVector(0x0C, other);
  door.End([&] { door.rt->End(0); });
  EXPECT_EQ(door.machine->GetVector(0x0C), other);
}

TEST(SerialShutdownTest, TheChildProgramsEndLeavesTheDriverAndThePortResumes) {
  DoorRun door;
  EXPECT_EQ(door.ReadAll(), "1\r");
  const PcPicture installed = TakePicture(*door.machine);
  int error = 99;
  door.driver().CommSuspend(1, error);
  door.pc.shell.while_running = [&door] {
    door.line->Send("after");
    door.PassTicks(3);
  };
  runtime::Shell(*door.machine, "");
  EXPECT_EQ(Differences(*door.machine, installed, TakePicture(*door.machine)), "");
  EXPECT_EQ(door.RxCount(), 0);
  door.driver().CommResume(1, error);
  door.PassTicks(1);
  EXPECT_EQ(door.ReadAll(), "after");
  ASSERT_EQ(door.Send(" again"), 0);
  EXPECT_EQ(door.line->received, "Thank you again");
  // The door's own end still removes it.
  door.End([&] { door.rt->End(0); });
  EXPECT_EQ(door.ChangesSinceBefore(), "");
}

TEST(SerialShutdownTest, TheTickVectorIsKeptWhileTheDoorRunsButAChildMaySetIt) {
  DoorRun door;
  platform::Machine& m = *door.machine;
  const FarPtr tick_service = m.GetVector(0x1C);
  const FarPtr other = m.InstallRoutine([](Registers&) {}, "other");
  Registers set = Ah(0x25, 0x1C);
  set.ds = other.segment;
  set.dx = other.offset;
  set.carry = true;
  Registers door_set = set;
  m.Int(0x21, door_set);
  EXPECT_FALSE(door_set.carry);  // answered as done
  EXPECT_EQ(m.GetVector(0x1C), tick_service);
  door.pc.shell.while_running = [&] {
    Registers child_set = set;
    m.Int(0x21, child_set);
    EXPECT_EQ(m.GetVector(0x1C), other);
    m.SetVector(0x1C, tick_service);  // the child puts it back before it ends
  };
  runtime::Shell(m, "");
  EXPECT_EQ(m.GetVector(0x1C), tick_service);
  // Other vectors pass to DOS as they are.
  Registers set_other = Ah(0x25, 0x60);
  set_other.ds = other.segment;
  set_other.dx = other.offset;
  m.Int(0x21, set_other);
  EXPECT_EQ(m.GetVector(0x60), other);
}

TEST(SerialShutdownTest, AChildThatNeverStartedDoesNotKeepTheDriverAlive) {
  DoorRun door;
  platform::Memory& memory = door.machine->memory();
  constexpr uint16_t kArea = 0x5000;
  memory.WriteBytes(FarPtr{kArea, 0}.Linear(), std::string("NOSUCH.EXE") + '\0');
  memory.WriteBytes(FarPtr{kArea, 0x100}.Linear(), std::string(14, '\0'));
  Registers exec = Ah(0x4B, 0x00);
  exec.ds = kArea;
  exec.dx = 0;
  exec.es = kArea;
  exec.bx = 0x100;
  door.machine->Int(0x21, exec);
  ASSERT_TRUE(exec.carry);
  door.End([&] { door.Int(0x20, {}); });
  EXPECT_EQ(door.ChangesSinceBefore(), "");
}

}  // namespace
}  // namespace electa::lowlevel
