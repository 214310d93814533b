// The library's DOS services: find first with every attribute, the SHARE test, the sharing
// retry count.
#include "lowlevel/dos/dos_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness/fakes.h"
#include "harness/scenario.h"
#include "platform/dos.h"

namespace electa::lowlevel {
namespace {

using platform::dos_error::kFileNotFound;
using platform::dos_error::kNoMoreFiles;
using platform::dos_error::kPathNotFound;
using testing::TempFolder;
using testing::TestPc;

class DosServicesTest : public ::testing::Test {
 protected:
  // Points `machine` at the newly built PC, so a test that builds in a loop must read its vectors
  // again after each call.
  void Build(platform::MachineConfig config = {}) {
    config.working_folder = folder.path();
    machine = &pc.Build(config);
  }

  // Declared before the PC so that it is destroyed after it: the machine's working folder outlasts
  // the machine.
  TempFolder folder;
  TestPc pc;
  platform::Machine* machine = nullptr;
};

TEST_F(DosServicesTest, FindFirstFileReturnsDosAnswerAsItIs) {
  Build();
  folder.WriteFile("electa.cfg", "C:\\PCB\\PCBOARD.SYS\r\n");
  folder.WriteFile(".pcboard.sys", "");
  std::filesystem::create_directory(folder.File("pcb"));
  // Mask 63 is 3Fh, all six DOS attribute bits, so folders and hidden files match too; mask 0
  // leaves them out. 1F10h has the low byte 10h, the folder bit. A pattern without a match ends in
  // a different error from a plain name.
  const struct {
    std::string name;
    int16_t mask;
    int16_t result;
  } cases[] = {
      {"ELECTA.CFG", 63, 0},
      {"ELECTA.CFG ", 63, 0},   // the blank a configuration name may carry
      {"PCB", 63, 0},           // only a folder matches
      {".PCBOARD.SYS", 63, 0},  // only a hidden file matches
      {"PCB", 0, kFileNotFound},
      {".PCBOARD.SYS", 0, kFileNotFound},
      {"PCBOARD.SYS", 63, kFileNotFound},
      {"NOPE\\PCBOARD.SYS", 63, kPathNotFound},
      {"*.ZIP", 63, kNoMoreFiles},
      {"PCB", 0x1F00 | 0x10, 0},  // only the low byte of the mask counts
  };
  for (const auto& c : cases) {
    // The blanks show afterwards which bytes were written, and -99 is no expected answer, so a
    // result never set fails the test.
    std::string buffer(45, ' ');
    int16_t result = -99;
    FindFirstFile(*machine, c.name + '\0', c.mask, buffer, result);
    EXPECT_EQ(result, c.result) << c.name << " mask " << c.mask;
    ASSERT_EQ(buffer.size(), 45u);
    if (c.result == 0) {
      // The found name starts at offset 30 and ends at a zero byte. For "ELECTA.CFG " that is ten
      // characters, compared with the name asked for less its trailing blank.
      EXPECT_EQ(buffer.substr(30, buffer.find('\0', 30) - 30),
                platform::UpperAscii(c.name.substr(0, c.name.find_last_not_of(' ') + 1)));
      EXPECT_EQ(buffer.substr(43), "  ");  // DOS's find data is 43 bytes
    } else {
      EXPECT_EQ(buffer, std::string(45, ' ')) << c.name;
    }
  }
}

TEST_F(DosServicesTest, ShareInstalledAsksTheMultiplexOnlyFromDos3) {
  const struct {
    uint8_t dos_major;
    bool share;
    int16_t result;
    int multiplex_calls;
  } cases[] = {
      {2, true, 0, 0},
      {3, true, -1, 1},
      {5, true, -1, 1},
      {5, false, 0, 1},
  };
  for (const auto& c : cases) {
    platform::MachineConfig config;
    config.dos_major = c.dos_major;
    config.share_installed = c.share;
    Build(config);
    int calls = 0;
    // Taken before the vector is replaced, so the counting routine can pass each call on and DOS
    // still gives the answer.
    const platform::FarPtr dos_multiplex = machine->GetVector(0x2F);
    machine->SetVector(0x2F, machine->InstallRoutine([&](platform::Registers& r) {
      ++calls;
      machine->CallRoutine(dos_multiplex, r);
    }));
    // The answer is -1 for installed and 0 for not, so 99 shows a result left unset.
    int16_t result = 99;
    ShareInstalled(*machine, result);
    EXPECT_EQ(result, c.result) << "DOS " << int(c.dos_major) << " share " << c.share;
    EXPECT_EQ(calls, c.multiplex_calls) << "DOS " << int(c.dos_major);
  }
}

TEST_F(DosServicesTest, SetSharingRetryReachesDos) {
  Build();
  // Retries and delay differ in both calls, so swapped arguments would show; the second call
  // proves that new values replace the old.
  SetSharingRetry(*machine, 5, 2);
  EXPECT_EQ(machine->dos().sharing_retries(), 5);
  EXPECT_EQ(machine->dos().sharing_delay(), 2);
  SetSharingRetry(*machine, 3, 1);
  EXPECT_EQ(machine->dos().sharing_retries(), 3);
  EXPECT_EQ(machine->dos().sharing_delay(), 1);
}

}  // namespace
}  // namespace electa::lowlevel
