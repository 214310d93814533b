// DoorStartup: the start-up errors with their messages and exit codes, the configuration
// file, the kind of board from its drop-file name and the options, file sharing and the
// door's starting values.
#include "door/door_startup.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "door_run.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "platform/program_end.h"

namespace electa::door {
namespace {

using testing::DoorRun;

// Runs DoorStartup through DoorRun with various command tails, configuration files and machine
// settings, then compares the exit code, the console text and the state left in the door. Start
// catches the ProgramEnd and DoorRun still holds the door, so the startup fields can be read after
// a failed start. Several tests rely on that: their configuration names a drop file that is not
// there, which ends the run with code 0 once the kind, sharing and video values are set. Command
// options, file lookup and the text helpers are called directly, without a start.
const std::string kExamples =
    "Example: DOOR DOORCONF.CFG        (for local or remote use)\r\n"
    "         DOOR DOORCONF.CFG LOCAL  (for local mode use)\r\n";

TEST(DoorStartupTest, CommandLineErrorsEndWithTheirMessageAndExitCodeZero) {
  const struct {
    std::string tail;
    std::string console;
  } kCases[] = {
      {"", "No configuration file given!\r\n" + kExamples},
      {"   \r", "No configuration file given!\r\n" + kExamples},
      {"LOCAL", "Must still include a configuration file for local mode use!\r\n" + kExamples},
      {"  local\r", "Must still include a configuration file for local mode use!\r\n" + kExamples},
      // The name keeps the blank that ended it.
      {"MISSING.CFG LOCAL", "Configuration file ( MISSING.CFG  ) not found!\r\n"},
      {"missing.cfg", "Configuration file ( MISSING.CFG ) not found!\r\n"},
      // The tail ends at a zero byte or a carriage return.
      {std::string("ELSEWHERE.CFG\0ELECTA.CFG", 24),
       "Configuration file ( ELSEWHERE.CFG ) not found!\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tail);
    DoorRun run;
    run.WriteConfiguration("DOOR.SYS");
    EXPECT_EQ(run.Start(c.tail), platform::exit_code::kStartupFailed);
    EXPECT_EQ(run.console_text(), c.console);
    const std::string first_line = c.console.substr(0, c.console.find('\r'));
    EXPECT_EQ(run.AttributeOf(first_line), 0x0C);
    if (c.console.size() > first_line.size() + 2) {
      EXPECT_EQ(run.AttributeOf("Example: DOOR"), 0x0E);
    }
  }
}

TEST(DoorStartupTest, TheCommandTailEndsAtACarriageReturnOrAZeroByte) {
  // Leading blanks go, letters become capitals, and PCB121 behind the carriage return is dropped
  // before it could act as an option.
  EXPECT_EQ(NormalisedTail("  electa.cfg local\rPCB121"), "ELECTA.CFG LOCAL");
  // The length is given because a std::string built from the bare literal would itself stop at the
  // zero, and the cut would go untested.
  EXPECT_EQ(NormalisedTail(std::string("a\0b", 3)), "A");
  EXPECT_EQ(NormalisedTail("x\xE4y"), "X\xE4Y");  // only a to z change
}

// The runtime's report, with the file and what is wrong with it, on the screen and as the
// line for whoever started the door.
TEST(DoorStartupTest, AConfigurationThatCannotBeReadIsNamedWithTheReason) {
  const struct {
    const char* what;
    const char* tail;
    const char* file;  // written unless empty; "/" makes a folder of that name
    const char* text;
    std::string report;
    std::string system_said;  // in the line for whoever started the door, after the report
  } kCases[] = {
      {"three lines", "ELECTA.CFG", "ELECTA.CFG", "DOOR.SYS\r\nTHE BOARD\r\nSYSOP\r\n",
       "Run-time error 62: Input past end of file: ELECTA.CFG has 3 of the 4 lines the door "
       "reads",
       ""},
      {"a folder", "ELECTA.CFG", "ELECTA.CFG/", "",
       "Run-time error 75: Path/File access error: ELECTA.CFG is a folder or cannot be read",
       "ELECTA.CFG: is a folder, not a regular file"},
      {"in a missing folder", "NOWHERE\\ELECTA.CFG", "", "",
       "Run-time error 76: Path not found: the folder of NOWHERE\\ELECTA.CFG is not there",
       "NOWHERE\\ELECTA.CFG: No such file or directory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    DoorRun run;
    const std::string file = c.file;
    if (file.ends_with('/')) {
      std::filesystem::create_directory(run.folder.File(file.substr(0, file.size() - 1)));
    } else if (!file.empty()) {
      run.WriteFile(c.file, c.text);
    }
    EXPECT_EQ(run.Start(c.tail), platform::exit_code::kStartupFailed);
    EXPECT_EQ(run.console_text(), c.report + "\r\n");
    ASSERT_EQ(run.pc.notices.lines.size(), 1u);
    const std::string& notice = run.pc.notices.lines[0];
    if (c.system_said.empty()) {
      EXPECT_EQ(notice, c.report);
    } else {
      EXPECT_TRUE(notice.starts_with(c.report + " (")) << notice;
      EXPECT_TRUE(notice.ends_with(c.system_said + ")")) << notice;
    }
  }
}

// A byte-order mark an editor left, and blanks around the name, are no part of line 1.
TEST(DoorStartupTest, LineOneIsTheDropFileWithoutAByteOrderMarkOrBlanks) {
  for (const char* line : {"\xEF\xBB\xBF"
                           "door.sys",
                           "  DOOR.SYS ",
                           "\xEF\xBB\xBF"
                           " door.sys  "}) {
    SCOPED_TRACE(line);
    DoorRun run;
    run.WriteFile("ELECTA.CFG", std::string(line) + "\r\nTHE BOARD\r\nSAM\r\nSYSOP\r\n");
    EXPECT_EQ(run.Start("ELECTA.CFG"), platform::exit_code::kStartupFailed);
    EXPECT_EQ(run.door->startup.BbsType, "DOORSYS");
  }
}

TEST(DoorStartupTest, ConfigurationLinesAreReadWholeAndChannelOneStaysOpen) {
  const struct {
    const char* file;
    const char* tail;
    std::string text;
  } kCases[] = {
      {"ELECTA.CFG", "ELECTA.CFG", "DOOR.SYS\r\nTHE BOARD, INC.\r\n  SYSOP\r\nONE \r\nMORE\r\n"},
      {"DOORS/POLL.CFG", "C:\\DOORS\\POLL.CFG",
       "DOOR.SYS\r\nTHE BOARD, INC.\r\n  SYSOP\r\nONE \r\n"},
      // As an editor on Linux writes it.
      {"ELECTA.CFG", "ELECTA.CFG", "DOOR.SYS\nTHE BOARD, INC.\n  SYSOP\nONE \n"},
      {"ELECTA.CFG", "ELECTA.CFG", "DOOR.SYS\nTHE BOARD, INC.\n  SYSOP\nONE "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    DoorRun run;
    run.WriteFile(c.file, c.text);
    EXPECT_EQ(run.Start(c.tail), platform::exit_code::kStartupFailed);  // there is no DOOR.SYS
    const terminal::StartupState& s = run.door->startup;
    EXPECT_EQ(s.DropFilePath, "DOOR.SYS");
    EXPECT_EQ(s.BoardName, "THE BOARD, INC.");
    EXPECT_EQ(s.SysopFirstName, "  SYSOP");
    EXPECT_EQ(s.SysopLastName, "ONE ");
    EXPECT_EQ(run.console_text(), "Could not find ( DOOR.SYS )!\r\n");
  }
}

// The kind is settled before the reader runs; with no drop file there, the reader ends the
// door and the kind can be looked at.
TEST(DoorStartupTest, TheKindOfBoardComesFromTheDropFileNameAndTheOptions) {
  const struct {
    const char* drop_file;
    const char* options;
    std::string_view kind;
  } kCases[] = {
      {"C:\\PCB\\PCBOARD.SYS", "", "PCB14"},
      {"C:\\BBS\\DOOR.SYS", "", "DOORSYS"},
      {"C:\\WC\\CALLINFO.BBS", "", "WILDCAT"},
      {"C:\\RBBS\\DORINFO1.DEF", "", "RBBS"},
      {"DORINFO2", "", "RBBS"},
      {"C:\\DORINFO\\CALLINFO.BBS", "", "RBBS"},  // DORINFO anywhere outranks the end
      {"C:\\BBS\\door.sys", "", "DOORSYS"},       // as a board on Linux writes it
      {"c:\\bbs\\Door32.Sys", "", "DOOR32"},
      {"dorinfo1.def", "", "RBBS"},
      {"C:\\WC\\callinfo.bbs", "", "WILDCAT"},
      {"C:\\PCB\\pcboard.sys", "", "PCB14"},
      {"C:\\BBS\\DOOR.TXT", "", "PCB14"},  // a name of no kind: the default
      {"C:\\WC\\CALLINFO.BBS", "DOORSYS", "DOORSYS"},
      {"C:\\BBS\\DOOR.SYS", "RBBS DOORSYS", "RBBS"},
      {"C:\\BBS\\DOOR.SYS", "doorsys rbbs", "RBBS"},
      {"C:\\BBS\\DOOR.SYS", "LOCAL PCB121", "PCB121"},
      {"C:\\PCB\\PCBOARD.SYS", "pcb122", "PCB122"},
      {"C:\\BBS\\DOOR.SYS", "XWILDCATX", "WILDCAT"},  // found inside a word
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.drop_file) + " / " + c.options);
    DoorRun run;
    run.WriteConfiguration(c.drop_file);
    EXPECT_EQ(run.Start(std::string("ELECTA.CFG ") + c.options),
              platform::exit_code::kStartupFailed);
    EXPECT_EQ(run.door->startup.BbsType, c.kind);
    EXPECT_EQ(run.console_text(), "Could not find ( " + std::string(c.drop_file) + " )!\r\n");
    EXPECT_FALSE(run.ScreenShows("Please enter"));  // no local log-on
  }
}

TEST(DoorStartupTest, AKindOptionChoosesTheReaderWhateverTheFileIsCalled) {
  DoorRun run;
  run.WriteConfiguration("C:\\WC\\CALLINFO.BBS");
  run.WriteFile("WC/CALLINFO.BBS",
                testing::JoinLines({"COM0:", "0", "8", "3", "N", "N", "N", "N", "N", "JOHN SMITH",
                                    "", "", "", "", "10", "1", "", "1800", "30"}));
  ASSERT_EQ(run.Start("ELECTA.CFG DOORSYS"), DoorRun::kReturned) << run.console_text();
  EXPECT_EQ(run.caller().UserName, "JOHN SMITH");  // line 10 of a DOOR.SYS
  EXPECT_EQ(run.caller().Node, 3);
  EXPECT_EQ(run.caller().MinutesLeft, 30);
}

// Offers a door that DoorStartup has not touched, so that ReadCommandOptions can be run on a tail
// alone. Members are destroyed in reverse order: door and rt go before the pc whose machine they
// were built on.
class CommandOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine = &pc.Build();
    rt = std::make_unique<runtime::Runtime>(*machine, "");
    door = std::make_unique<terminal::Door>(*machine, *rt);
    door->startup.BbsType = "PCB14";
  }
  testing::TestPc pc;
  platform::Machine* machine = nullptr;
  std::unique_ptr<runtime::Runtime> rt;
  std::unique_ptr<terminal::Door> door;
};

TEST_F(CommandOptionsTest, EachOptionTakesItsTextOutOfTheTail) {
  const struct {
    const char* tail;
    const char* irq;
    const char* addr;
    int32_t locked;
    const char* kind;  // a kind option's BbsType, or empty
    const char* rest;
  } kCases[] = {
      {"", "", "", 0, "", ""},
      {"IRQ=5 ADDR=&H2E8 LOCKED:19200", "IRQ=5", "ADDR=&H2E8", 19200, "", ""},
      {"X LOCKED:38400 Y", "", "", 38400, "", "X Y"},
      {"IRQ=5 PS2 LOCKED:19200 NETWORK", "IRQ=5", "", 19200, "", " NETWORK"},
      {"ADDR=&H3E8", "", "ADDR=&H3E8", 0, "", ""},
      {"NOIRQ=7X", "IRQ=7X", "", 0, "", "NO"},
      {"IRQ=3 IRQ=4", "IRQ=3", "", 0, "", "IRQ=4"},
      {"LOCKED:FAST", "", "", 0, "", ""},
      {"LOCKED:19200.5 LOCAL", "", "", 19200, "LOCAL", ""},  // halves to even
      {"LOCKED:38401.5", "", "", 38402, "", ""},
      {"LOCKED:99999999999", "", "", INT32_MAX, "", ""},  // held, no overflow
      {"LOCKED:-99999999999", "", "", INT32_MIN, "", ""},
      {"LOCKED:&HFFFFFFFFF", "", "", INT32_MAX, "", ""},
      {"WILDCAT RBBS DOORSYS PCB122 PCB121 LOCAL", "", "", 0, "WILDCAT", "     "},
      {"PCB121 LOCAL", "", "", 0, "PCB121", " "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tail);
    std::string tail = c.tail;
    const std::string kind = ReadCommandOptions(*door, tail);
    EXPECT_EQ(door->startup.IrqOptionText, c.irq);
    EXPECT_EQ(door->startup.AddrOptionText, c.addr);
    EXPECT_EQ(door->startup.LockedBaud, c.locked);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(tail, c.rest);
  }
}

TEST(DoorStartupTest, SharingComesFromShareOrTheNetworkOption) {
  const struct {
    bool share_installed;
    const char* options;
    float sharing_active;
    int retries, delay;
  } kCases[] = {
      {true, "", 1, 5, 2},
      {false, "", 0, 3, 1},
      {false, "network", 1, 3, 1},  // no retry change for the option alone
      {true, "NETWORK", 1, 5, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options);
    DoorRun run;
    run.WriteConfiguration("DOOR.SYS");
    platform::MachineConfig config;
    config.share_installed = c.share_installed;
    EXPECT_EQ(run.Start(std::string("ELECTA.CFG ") + c.options, config),
              platform::exit_code::kStartupFailed);
    EXPECT_EQ(run.door->startup.SharingActive, c.sharing_active);
    EXPECT_EQ(run.machine->dos().sharing_retries(), c.retries);
    EXPECT_EQ(run.machine->dos().sharing_delay(), c.delay);
  }
}

TEST(DoorStartupTest, TheVideoSegmentFollowsTheEquipmentByte) {
  for (const bool monochrome : {false, true}) {
    DoorRun run;
    run.WriteConfiguration("DOOR.SYS");
    platform::MachineConfig config;
    config.monochrome = monochrome;
    // The exit code is not looked at: the missing DOOR.SYS ends the run, but the segment is set by
    // then.
    run.Start("ELECTA.CFG", config);
    EXPECT_EQ(run.door->startup.VideoSegment, monochrome ? 0xB000 : 0xB800);
  }
}

TEST(DoorStartupTest, AStartedDoorHasItsWindowsAndStartingValues) {
  DoorRun run(platform::FromCivil(2026, 12, 20, 9, 7, 30));
  run.WriteConfiguration("DOOR.SYS");
  run.WriteFile("DOOR.SYS",
                testing::JoinLines({"COM0:", "0", "8", "1", "N",  "N", "N", "N", "N",  "JOHN SMITH",
                                    "",      "",  "",  "",  "10", "1", "",  "0", "30", "GR"}));
  ASSERT_EQ(run.Start("ELECTA.CFG"), DoorRun::kReturned);
  terminal::Door& door = *run.door;
  EXPECT_EQ(door.CurrentWindow, 1);
  EXPECT_EQ(door.startup.InputColor, 11);
  EXPECT_EQ(door.startup.InactivityLimit, 300);
  ASSERT_EQ(door.startup.AllowedKeys.size(), 255u);
  EXPECT_EQ(uint8_t(door.startup.AllowedKeys.front()), 1);
  EXPECT_EQ(uint8_t(door.startup.AllowedKeys.back()), 255);
  EXPECT_EQ(door.startup.DefaultAllowedKeys, door.startup.AllowedKeys);
  EXPECT_EQ(door.startup.PrintLineBreaks, 1);
  EXPECT_EQ(door.startup.PrintBeep, 0);
  EXPECT_EQ(door.startup.MoreAnswerLength, -1);
  EXPECT_EQ(door.caller.LogonTime.text(), "09:07");
  EXPECT_EQ(door.caller.StartTime, "09:07");
  EXPECT_EQ(door.caller.MinutesAdded, 0);
  EXPECT_TRUE(run.rt->files().IsOpen(1));  // the configuration file, for the poll to close

  // Window 1 is rows 1 to 23, window 2 rows 24 and 25.
  int error = 0;
  door.library.windows().WindowPrint(1,
                                     "\x1b[2J"
                                     "CALLER",
                                     error);
  door.library.windows().WindowPrint(2, "STATUS", error);
  EXPECT_EQ(testing::ScreenRow(*run.machine, 1).substr(0, 6), "CALLER");
  EXPECT_EQ(testing::ScreenRow(*run.machine, 24).substr(0, 6), "STATUS");
}

TEST(FileExistsTest, OnlyNotFoundAndNoMoreFilesMeanAbsent) {
  testing::TempFolder folder;
  std::filesystem::create_directory(folder.File("SUB"));
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // lookup. HERE.TXT must find it in spite of the small letters.
  std::ofstream(folder.File("here.txt")) << "x";
  testing::TestPc pc;
  platform::MachineConfig config;
  config.working_folder = folder.path();
  platform::Machine& machine = pc.Build(config);
  EXPECT_EQ(FileExists(machine, "HERE.TXT"), -1);
  EXPECT_EQ(FileExists(machine, "HERE.TXT "), -1);  // a trailing blank is not significant
  EXPECT_EQ(FileExists(machine, "SUB"), -1);        // a folder matches mask 63
  EXPECT_EQ(FileExists(machine, "NOT.HERE"), 0);
  EXPECT_EQ(FileExists(machine, "*.NONE"), 0);           // no more files
  EXPECT_EQ(FileExists(machine, "NOWHERE\\X.TXT"), -1);  // path not found is not "absent"
}

TEST(TextHelpersTest, CutOutAndTrim) {
  // The two numbers are the first and last character to remove, counted from 1: 2 and 3 take out B
  // and C. Bounds outside the text, such as 0 or 99, are clipped to it.
  EXPECT_EQ(CutOut("ABCDEF", 2, 3), "ADEF");
  EXPECT_EQ(CutOut("ABCDEF", 1, 2), "CDEF");
  EXPECT_EQ(CutOut("ABCDEF", 0, 6), "");
  EXPECT_EQ(CutOut("ABCDEF", 5, 99), "ABCD");
  EXPECT_EQ(Trim("  A B  "), "A B");
  EXPECT_EQ(Trim("   "), "");
}

}  // namespace
}  // namespace electa::door
