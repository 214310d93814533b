// DOS's register interface: INT 21h services, program end through INT 21h and INT 20h, the
// command processor as a child program, and the SHARE check on INT 2Fh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/end_code.h"
#include "harness/fakes.h"
#include "harness/scenario.h"
#include "platform/dos.h"

namespace electa::platform {
namespace {

using testing::EndCode;
using testing::FakeClock;
using testing::TempFolder;
using testing::TestPc;

// A scratch area for the names and blocks handed to DOS.
constexpr uint16_t kData = 0x5000;

Registers Regs(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Registers r;
  r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx;
  return r;
}

class DosInterruptTest : public ::testing::Test {
 protected:
  void Build(MachineConfig config = {}) {
    config.working_folder = folder.path();
    machine = &pc.Build(config);
  }
  void SetUp() override { Build(); }

  Registers Int21(Registers r) {
    machine->Int(0x21, r);
    return r;
  }
  // Puts an ASCIZ text at kData:offset and returns the registers pointing DS:DX at it.
  Registers WithName(uint16_t ax, const std::string& name, uint16_t offset = 0) {
    machine->memory().WriteBytes(FarPtr{kData, offset}.Linear(), name + '\0');
    Registers r = Regs(ax);
    r.ds = kData;
    r.dx = offset;
    return r;
  }
  // Load and execute with the program name at kData:0000, the command tail at kData:0100
  // and the parameter block at kData:0200.
  Registers Exec(const std::string& program, const std::string& tail) {
    Registers r = WithName(0x4B00, program);
    Memory& m = machine->memory();
    m.WriteBytes(FarPtr{kData, 0x100}.Linear(), std::string(1, char(tail.size())) + tail + '\r');
    const uint32_t block = FarPtr{kData, 0x200}.Linear();
    m.Write16(block, 0);  // the environment
    m.Write16(block + 2, 0x100);
    m.Write16(block + 4, kData);
    r.es = kData;
    r.bx = 0x200;
    return Int21(r);
  }

  TempFolder folder;
  TestPc pc;
  Machine* machine = nullptr;
};

TEST_F(DosInterruptTest, VersionComesFromTheMachine) {
  MachineConfig config;
  config.dos_major = 3, config.dos_minor = 30;
  Build(config);
  const Registers r = Int21(Regs(0x3000));
  EXPECT_EQ(r.Al(), 3);
  EXPECT_EQ(r.Ah(), 30);
}

TEST_F(DosInterruptTest, SetAndGetVector) {
  Registers set = Regs(0x2560, 0, 0, 0x1234);
  set.ds = 0xC800;
  Int21(set);
  EXPECT_EQ(machine->GetVector(0x60), (FarPtr{0xC800, 0x1234}));
  const Registers get = Int21(Regs(0x3560));
  EXPECT_EQ(get.es, 0xC800);
  EXPECT_EQ(get.bx, 0x1234);
  // The routine DOS itself sits behind.
  const Registers dos = Int21(Regs(0x3521));
  EXPECT_EQ(machine->RoutineName({dos.es, dos.bx}), "DOS INT 21h");
}

TEST_F(DosInterruptTest, DateAndTimeAreReadNeverSet) {
  pc.clock.Set(FromCivil(2026, 12, 20, 23, 59, 58, 750'000));  // a Sunday
  // Set date with a multitasker's signature: refused, so "no multitasker here".
  const Registers query = Int21(Regs(0x2B01, 0, 0x4445, 0x5351));
  EXPECT_EQ(query.Al(), 0xFF);
  EXPECT_EQ(Int21(Regs(0x2B00, 0, 1990, 0x0101)).Al(), 0xFF);
  EXPECT_EQ(Int21(Regs(0x2D00, 0, 0x0102, 0x0300)).Al(), 0xFF);

  const Registers date = Int21(Regs(0x2A00));
  EXPECT_EQ(date.cx, 2026);
  EXPECT_EQ(date.Dh(), 12);
  EXPECT_EQ(date.Dl(), 20);
  EXPECT_EQ(date.Al(), 0);
  const Registers time = Int21(Regs(0x2C00));
  EXPECT_EQ(time.Ch(), 23);
  EXPECT_EQ(time.Cl(), 59);
  EXPECT_EQ(time.Dh(), 58);
  EXPECT_EQ(time.Dl(), 75);
}

TEST_F(DosInterruptTest, SharingRetryCountIsRemembered) {
  EXPECT_EQ(machine->dos().sharing_retries(), 3);
  EXPECT_EQ(machine->dos().sharing_delay(), 1);
  const Registers r = Int21(Regs(0x440B, 0, 2, 5));
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(machine->dos().sharing_retries(), 5);
  EXPECT_EQ(machine->dos().sharing_delay(), 2);
}

TEST_F(DosInterruptTest, DeviceInformationAndUnknownFunctions) {
  EXPECT_EQ(Int21(Regs(0x4400, 1)).dx & 0x80, 0x80);  // standard output is a device
  int handle = -1;
  ASSERT_EQ(machine->dos().Open("F.TXT", OpenMode::kWrite, handle), dos_error::kNone);
  const Registers file = Int21(Regs(0x4400, uint16_t(handle)));
  EXPECT_FALSE(file.carry);
  EXPECT_EQ(file.dx & 0x80, 0);  // a disk file
  const Registers closed = Int21(Regs(0x4400, 30));
  EXPECT_TRUE(closed.carry);
  EXPECT_EQ(closed.ax, dos_error::kInvalidHandle);
  for (uint16_t ax : {0x3D00, 0x4401, 0x4B03, 0x6C00}) {
    const Registers r = Int21(Regs(ax));
    EXPECT_TRUE(r.carry) << std::hex << ax;
    EXPECT_EQ(r.ax, dos_error::kInvalidFunction) << std::hex << ax;
  }
}

TEST_F(DosInterruptTest, DrivesAreSelectedOnlyWhenMapped) {
  MachineConfig config;
  config.drives = {{'H', folder.path()}};
  Build(config);
  EXPECT_EQ(Int21(Regs(0x1900)).Al(), 2);           // C:
  EXPECT_EQ(Int21(Regs(0x0E00, 0, 0, 7)).Al(), 8);  // drives up to H:
  EXPECT_EQ(Int21(Regs(0x1900)).Al(), 7);
  Int21(Regs(0x0E00, 0, 0, 16));  // Q: is not there
  EXPECT_EQ(Int21(Regs(0x1900)).Al(), 7);
}

TEST_F(DosInterruptTest, FindFirstAndNextFillTheDiskTransferArea) {
  folder.WriteFile("electa.usr", "JOHN DOE\r\n");
  folder.WriteFile("a_long_host_name.text", "");
  Registers dta = Regs(0x1A00, 0, 0, 0x0400);
  dta.ds = kData;
  Int21(dta);
  EXPECT_EQ(machine->dos().dta(), (FarPtr{kData, 0x0400}));
  const uint32_t at = FarPtr{kData, 0x0400}.Linear();
  Memory& m = machine->memory();
  m.WriteBytes(at, std::string(45, ' '));

  Registers first = WithName(0x4E00, "*.*");
  first.cx = 0;
  first = Int21(first);
  ASSERT_FALSE(first.carry);
  EXPECT_EQ(first.ax, 0);
  EXPECT_EQ(m.Read8(at + 21), dos_attribute::kArchive);
  EXPECT_EQ(m.Read32(at + 26), 0u);
  // The name in capitals, cut to twelve bytes, ending in a zero byte.
  EXPECT_EQ(m.ReadBytes(at + 30, 13), std::string("A_LONG_HOST_") + '\0');
  EXPECT_EQ(m.ReadBytes(at + 43, 2), "  ");  // DOS writes 43 bytes, no more

  const Registers next = Int21(Regs(0x4F00));
  ASSERT_FALSE(next.carry);
  EXPECT_EQ(m.ReadAsciiz(at + 30), "ELECTA.USR");
  EXPECT_EQ(m.Read32(at + 26), 10u);
  const Registers end = Int21(Regs(0x4F00));
  EXPECT_TRUE(end.carry);
  EXPECT_EQ(end.ax, dos_error::kNoMoreFiles);

  Registers missing = WithName(0x4E00, "NOWHERE\\ELECTA.USR");
  missing.cx = 63;
  missing = Int21(missing);
  EXPECT_TRUE(missing.carry);
  EXPECT_EQ(missing.ax, dos_error::kPathNotFound);
}

TEST_F(DosInterruptTest, ShareCheckOnTheMultiplexInterrupt) {
  const struct {
    bool share_installed;
    uint16_t ax_in, ax_out;
  } cases[] = {
      {true, 0x1000, 0x10FF},
      {false, 0x1000, 0x1000},
      {true, 0x1100, 0x1100},  // another multiplex service: unanswered
  };
  for (const auto& c : cases) {
    MachineConfig config;
    config.share_installed = c.share_installed;
    Build(config);
    Registers r = Regs(c.ax_in);
    machine->Int(0x2F, r);
    EXPECT_EQ(r.ax, c.ax_out) << c.share_installed << " " << std::hex << c.ax_in;
  }
}

TEST_F(DosInterruptTest, TerminateClosesFilesAndEndsTheProgram) {
  const struct {
    uint8_t interrupt;
    uint16_t ax;
    int exit_code;
  } cases[] = {
      {0x21, 0x4C07, 7}, {0x21, 0x0000, 0}, {0x20, 0x4C07, 0},  // INT 20h knows no code
  };
  for (const auto& c : cases) {
    int handle = -1;
    ASSERT_EQ(machine->dos().Open("ELECTA.DAT", OpenMode::kWrite, handle), dos_error::kNone);
    size_t done = 0;
    machine->dos().Write(handle, "1", 1, done);
    Registers r = Regs(c.ax);
    EXPECT_EQ(EndCode([&] { machine->Int(c.interrupt, r); }), c.exit_code);
    EXPECT_EQ(machine->dos().Close(handle), dos_error::kInvalidHandle);
  }
}

// The sysop's shell: COMMAND.COM is the host's command processor, run as a child program
// whose end travels the termination chain like a real child's.
TEST_F(DosInterruptTest, CommandProcessorRunsAsAChildProgram) {
  // A termination hook in front of DOS, as the serial driver chains one.
  std::vector<uint16_t> seen;
  const FarPtr dos_routine = machine->GetVector(0x21);
  machine->SetVector(0x21, machine->InstallRoutine([&](Registers& r) {
    seen.push_back(r.ax);
    machine->CallRoutine(dos_routine, r);
  }));
  std::vector<int> depth_in_shell;
  pc.shell.while_running = [&] { depth_in_shell.push_back(machine->dos().child_depth()); };
  pc.shell.exit_status = 3;

  const Registers r = Exec("C:\\DOS\\command.com", "");
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(pc.shell.commands, std::vector<std::string>{""});
  EXPECT_EQ(depth_in_shell, std::vector<int>{1});
  EXPECT_EQ(seen, (std::vector<uint16_t>{0x4B00, 0x4C03}));
  EXPECT_EQ(machine->dos().child_depth(), 0);
  EXPECT_EQ(Int21(Regs(0x4D00)).ax, 3);  // handed out once
  EXPECT_EQ(Int21(Regs(0x4D00)).ax, 0);
}

TEST_F(DosInterruptTest, CommandTailChoosesShellOrCommand) {
  const struct {
    std::string program, tail;
    std::vector<std::string> commands;  // what reached the host's shell
    int error;                          // AX with CF set, 0 for success
  } cases[] = {
      {"COMMAND.COM", "", {""}, 0},
      {"command.com", " /E:512", {""}, 0},
      {"C:\\COMMAND.COM", " /C DIR *.DAT", {"DIR *.DAT"}, 0},
      {"COMMAND.COM", " /c type electa.usr", {"type electa.usr"}, 0},
      {"COMMAND.COM", " /C", {}, 0},  // nothing to run: it ends at once
      {"C:\\DOORS\\OTHER.EXE", "", {}, dos_error::kFileNotFound},
  };
  for (const auto& c : cases) {
    pc.shell.commands.clear();
    const Registers r = Exec(c.program, c.tail);
    EXPECT_EQ(r.carry, c.error != 0) << c.program << c.tail;
    if (c.error) {
      EXPECT_EQ(r.ax, c.error);
    }
    EXPECT_EQ(pc.shell.commands, c.commands) << c.program << c.tail;
    EXPECT_EQ(machine->dos().child_depth(), 0);
  }
}

TEST(DosWithoutShell, CommandProcessorIsNotFound) {
  FakeClock clock;
  Wiring wiring;
  wiring.clock = &clock;
  Machine machine(MachineConfig{}, wiring);
  Memory& m = machine.memory();
  m.WriteBytes(0x50000, std::string("COMMAND.COM") + '\0');
  m.WriteBytes(0x50100, std::string("\0\r", 2));
  m.Write16(0x50202, 0x100);
  m.Write16(0x50204, kData);
  Registers r = Regs(0x4B00, 0x200);
  r.ds = r.es = kData;
  machine.Int(0x21, r);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, dos_error::kFileNotFound);
  EXPECT_EQ(machine.dos().child_depth(), 0);
}

}  // namespace
}  // namespace electa::platform
