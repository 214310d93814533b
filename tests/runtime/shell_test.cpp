// The sysop's shell through DOS's load and execute.
#include "runtime/shell.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/fakes.h"
#include "harness/run_time_error_of.h"
#include "platform/dos.h"
#include "runtime/run_time_error.h"

namespace electa::runtime {
namespace {

// An empty command asks for an interactive shell and reaches the fake as an empty string. The
// depth is back at 0 once both children have ended.
TEST(ShellTest, RunsTheCommandProcessorInteractivelyOrForOneCommand) {
  testing::TestPc pc;
  platform::Machine& machine = pc.Build();
  Shell(machine, "");
  Shell(machine, "DIR /W");
  EXPECT_EQ(pc.shell.commands, (std::vector<std::string>{"", "DIR /W"}));
  EXPECT_EQ(machine.dos().child_depth(), 0);
}

TEST(ShellTest, HandsDosTheProgramAndCommandTailInMemory) {
  testing::TestPc pc;
  platform::Machine& machine = pc.Build();
  std::string program, tail;
  const platform::FarPtr dos = machine.GetVector(0x21);
  machine.SetVector(0x21, machine.InstallRoutine([&](platform::Registers& regs) {
    // AX = 4B00h is load and execute: DS:DX points to the program's name and ES:BX to the
    // parameter block.
    if (regs.ax == 0x4B00) {
      platform::Memory& memory = machine.memory();
      program = memory.ReadAsciiz(platform::FarPtr{regs.ds, regs.dx}.Linear());
      const uint32_t block = platform::FarPtr{regs.es, regs.bx}.Linear();
      // The block holds the tail's far pointer with its offset at 2 and its segment at 4, while
      // FarPtr takes the segment first.
      const platform::FarPtr at{memory.Read16(block + 4), memory.Read16(block + 2)};
      // The count byte covers neither itself nor the closing return, hence the 2 added.
      tail = memory.ReadBytes(at.Linear(), memory.Read8(at) + 2u);
    }
    machine.CallRoutine(dos, regs);
  }));
  Shell(machine, "TYPE ELECTA.DAT");
  EXPECT_EQ(program, "C:\\COMMAND.COM");
  // Hex 13 is 19, the length of " /C TYPE ELECTA.DAT" with its leading blank.
  EXPECT_EQ(tail, "\x13 /C TYPE ELECTA.DAT\r");
  Shell(machine, "");
  // The explicit length keeps the leading zero byte, which would otherwise end the string.
  EXPECT_EQ(tail, std::string("\0\r", 2));
}

TEST(ShellTest, NoCommandProcessorIsFileNotFound) {
  testing::FakeClock clock;
  platform::Wiring wiring;
  // Only a clock is wired, so this machine has no shell to run.
  wiring.clock = &clock;
  platform::Machine machine({}, wiring);
  EXPECT_EQ(testing::ErrorOf([&] { Shell(machine, ""); }), error_number::kFileNotFound);
}

}  // namespace
}  // namespace electa::runtime
