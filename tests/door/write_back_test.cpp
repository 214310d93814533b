// The write-back at the door's end: the writer BbsType names, nothing for a local call, and
// a drop file that went missing or cannot be written reported without stopping the ending.
#include "door/write_back.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/close_door.h"
#include "door_run.h"

namespace electa::door {
namespace {

using testing::DoorRun;
using testing::JoinLines;

// Starts a door on a 20-line DOOR.SYS, disturbs the file or the settings, then runs the write-back
// and compares the folder, the file's bytes and the console. Most runs go through WrittenBack,
// which performs the write-back and hands back the file's content; the others call the writer or
// the closing of the door directly. The file must be removed or locked after the start, since the
// door needs it to find its caller.
const std::vector<std::string> kDoorSys = {"COM1:", "2400", "8",          "1",    "N",  "N", "N",
                                           "N",     "N",    "JOHN SMITH", "CITY", "",   "",  "",
                                           "10",    "1",    "",           "1800", "30", "GR"};

// The door starts in the constructor, so a test checks exit_code before it touches the door.
struct DoorSysRun : DoorRun {
  DoorSysRun() { exit_code = StartOn("DOOR.SYS", "DOOR.SYS", JoinLines(kDoorSys)); }
  int exit_code;
};

TEST(WriteBackTest, ALocalCallWritesNothing) {
  DoorRun run;
  run.pc.keys.Type("john smith\ry\r");
  ASSERT_EQ(run.StartOn("DOOR.SYS", "DOOR.SYS", JoinLines(kDoorSys), "ELECTA.CFG LOCAL"),
            DoorRun::kReturned);
  // Identical bytes prove that no writer ran, since one would have put blanks around numbers such
  // as 2400.
  EXPECT_EQ(run.WrittenBack(), JoinLines(kDoorSys));
}

TEST(WriteBackTest, TheNewFileLeavesNothingBeside) {
  DoorSysRun run;
  ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
  // These 25 bytes are the first four lines: numbers come back with a blank on each side, the port
  // name without.
  EXPECT_EQ(run.WrittenBack().substr(0, 25), "COM1:\r\n 2400 \r\n 8 \r\n 1 \r\n");
  EXPECT_EQ(run.Entries(), (std::vector<std::string>{"DOOR.SYS", "ELECTA.CFG"}));
  EXPECT_EQ(run.console_text(), "");
}

TEST(WriteBackTest, AMissingDropFileIsReportedAndNotMadeAnew) {
  for (const char* kind : {"", "DOORSYS", "WILDCAT", "RBBS", "PCB121"}) {
    SCOPED_TRACE(kind);
    DoorSysRun run;
    ASSERT_EQ(run.exit_code, DoorRun::kReturned);
    // The writer is chosen by BbsType at write time, so changing it after the start reaches each
    // writer with the same file; the empty entry stands for PCB14.
    run.door->startup.BbsType = *kind ? kind : "PCB14";
    std::filesystem::remove(run.folder.File("DOOR.SYS"));
    WriteBackDropFile(*run.door);
    EXPECT_EQ(run.Entries(), std::vector<std::string>{"ELECTA.CFG"});
    EXPECT_EQ(run.console_text(), "Could not find ( DOOR.SYS )!\r\n");
  }
}

TEST(WriteBackTest, AFileThatCannotBeWrittenStaysAsItWas) {
  DoorSysRun run;
  ASSERT_EQ(run.exit_code, DoorRun::kReturned);
  // The board gave the door its file to read only.
  std::filesystem::permissions(run.folder.File("DOOR.SYS"), std::filesystem::perms::owner_read);
  // Unchanged bytes show that the failed write did not empty or shorten the file first.
  EXPECT_EQ(run.WrittenBack(), JoinLines(kDoorSys));
  EXPECT_EQ(run.console_text(), "Could not write ( DOOR.SYS )!\r\n");
  EXPECT_EQ(run.AttributeOf("Could not write"), 0x0C);
}

TEST(WriteBackTest, TheDoorStillEndsInOrderWhenItsDropFileIsGone) {
  DoorSysRun run;
  ASSERT_EQ(run.exit_code, DoorRun::kReturned);
  std::filesystem::remove(run.folder.File("DOOR.SYS"));
  // CloseDoor ends by throwing ProgramEnd; were it to return instead, -1 would remain and fail the
  // check for 0.
  int exit_code = -1;
  try {
    door::CloseDoor(*run.door);
  } catch (const platform::ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(run.Entries(), std::vector<std::string>{"ELECTA.CFG"});
  EXPECT_TRUE(run.ScreenShows("Could not find ( DOOR.SYS )!"));
}

}  // namespace
}  // namespace electa::door
