// The frame every reader shares: a drop file that is missing or cannot be read ends the
// door with a message and exit code 0, and the log-off minute of a grant.
#include "door/read_drop_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "door_run.h"
#include "harness/drop_file_fixtures.h"
#include "lowlevel/serial/serial_driver.h"
#include "platform/program_end.h"
#include "terminal/time_limit.h"

namespace electa::door {
namespace {

using testing::DoorRun;

// The rows tell two failures apart: no such file, or a missing folder on its path, is "Could not
// find", while something of that name that cannot be read is "Could not read". Each is tried with
// the name as the configuration gives it, path included.
TEST(ReadDropFileTest, AMissingOrUnreadableDropFileEndsTheDoorWithAMessage) {
  const struct {
    const char* drop_file;
    const char* options;
    // Puts a folder under the drop file's name, so the name is found but reading it fails.
    bool folder_in_its_place;
    const char* message;
  } kCases[] = {
      {"PCBOARD.SYS", "", false, "Could not find ( PCBOARD.SYS )!"},
      {"PCBOARD.SYS", "PCB121", false, "Could not find ( PCBOARD.SYS )!"},
      {"DOOR.SYS", "", false, "Could not find ( DOOR.SYS )!"},
      {"CALLINFO.BBS", "", false, "Could not find ( CALLINFO.BBS )!"},
      {"DORINFO1.DEF", "", false, "Could not find ( DORINFO1.DEF )!"},
      {"C:\\NOWHERE\\DOOR.SYS", "", false, "Could not find ( C:\\NOWHERE\\DOOR.SYS )!"},
      {"DOOR.SYS", "", true, "Could not read ( DOOR.SYS )!"},
      {"PCBOARD.SYS", "", true, "Could not read ( PCBOARD.SYS )!"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    DoorRun run;
    run.WriteConfiguration(c.drop_file);
    // Has to come before the start, which is when the door looks for the file.
    if (c.folder_in_its_place) std::filesystem::create_directory(run.folder.File(c.drop_file));
    EXPECT_EQ(run.Start(std::string("ELECTA.CFG ") + c.options),
              platform::exit_code::kStartupFailed);
    // The whole console is compared, so the message must be all that was shown there.
    EXPECT_EQ(run.console_text(), std::string(c.message) + "\r\n");
    // The same for whoever started the door, with the system's reason where it had one.
    ASSERT_EQ(run.pc.notices.lines.size(), 1u);
    const std::string& notice = run.pc.notices.lines[0];
    EXPECT_TRUE(notice.starts_with(c.message)) << notice;
    if (c.folder_in_its_place) {
      // The notice adds the host's path and the reason, which the console's message leaves out.
      EXPECT_EQ(notice, std::string(c.message) + " (" + run.folder.File(c.drop_file) +
                            ": is a folder, not a regular file)");
    }
    EXPECT_EQ(run.AttributeOf(c.message), 0x0C);  // light red on black, in the caller window
    EXPECT_EQ(run.PortState(), lowlevel::comm_error::kNotOpen);
    // Nothing went out on the caller's line, as the port was not opened.
    EXPECT_EQ(run.com1.received, "");
    // The sysop's name is already filled in, so the configuration is read before the drop file is
    // looked for.
    EXPECT_EQ(run.door->caller.SysopName, "SYSOP ONE");
  }
}

// A file that ends early, as some boards write it: the caller is served when the file names
// one, with 60 minutes when the minutes are missing, and one notice; the write-back adds no
// line the file did not have.
TEST(ReadDropFileTest, AShortLineFileIsServedToldAndNotPadded) {
  // Gives the first n lines with their line ends, by stepping past n CR LF pairs. The file must
  // hold at least n of them: a failed search returns npos, and adding 2 wraps round to 1, which
  // would start the search over.
  auto first = [](const std::string& file, size_t n) {
    std::string lines;
    size_t at = 0;
    for (size_t i = 0; i < n; ++i)
      at = file.find("\r\n", at) + 2;
    return file.substr(0, at);
  };
  const std::string door_sys = testing::DoorSysFor("JOHN DOE");
  const std::string door32 = "0\r\n0\r\n38400\r\nBBS\r\n1\r\nJOHN DOE\r\nJD\r\n";
  const std::string dor_info =
      "BBS\r\nSAM\r\nSYSOP\r\nCOM0\r\n0 BAUD,N,8,1\r\n0\r\nJOHN\r\nDOE\r\n";
  const std::string call_info = "JOHN DOE\r\n3\r\nCITY\r\n10\r\n25\r\nCOLOR\r\n";
  const struct {
    const char* file;
    std::string bytes;
    float minutes;  // -1: not served
    const char* notice;
  } kCases[] = {
      {"DOOR.SYS", first(door_sys, 16), 60,
       "DOOR.SYS: it has 16 of the 31 lines the door reads, the rest count as empty; the "
       "minutes left (line 19) count as 60"},
      {"DOOR.SYS", first(door_sys, 19), 60,  // its own 60
       "DOOR.SYS: it has 19 of the 31 lines the door reads, the rest count as empty"},
      {"DOOR.SYS", first(door_sys, 9), -1,
       "DOOR.SYS: it has 9 of the 31 lines the door reads, and without the caller's name "
       "(line 10) it serves nobody"},
      {"DOOR32.SYS", door32, 60,
       "DOOR32.SYS: it has 7 of the 11 lines the door reads, the rest count as empty; the "
       "minutes left (line 9) count as 60"},
      {"DORINFO1.DEF", dor_info, 60,
       "DORINFO1.DEF: it has 8 of the 12 lines the door reads, the rest count as empty; the "
       "minutes left (line 12) count as 60"},
      {"DORINFO1.DEF",
       "BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n57600\r\n0\r\nJOHN\r\nDOE\r\nCITY\r\n1\r\n10\r\n"
       "50\r\n",
       50, "DORINFO1.DEF: line 5 gives no data bits, so 8"},
      {"CALLINFO.BBS", call_info, 25,
       "CALLINFO.BBS: it has 6 of the 29 lines the door reads, the rest count as empty; the "
       "port (line 29) counts as COM1"},
      {"CALLINFO.BBS", "", -1,
       "CALLINFO.BBS: it has 0 of the 29 lines the door reads, and without the caller's name "
       "(line 1) it serves nobody"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.notice);
    DoorRun run;
    const int end = run.StartOn(c.file, c.file, c.bytes);
    if (c.minutes < 0) {
      // The door's own message follows, as the line that says why it did not start.
      const std::string message = "( " + std::string(c.file) + " ) names no caller!";
      // The order counts: first what the reader found in the file, then the refusal that follows
      // from it.
      EXPECT_EQ(run.pc.notices.lines, (std::vector<std::string>{c.notice, message}));
      EXPECT_EQ(end, platform::exit_code::kStartupFailed);
      EXPECT_EQ(run.console_text(), message + "\r\n");
      // A caller who was refused has no record to check and nothing to write back.
      continue;
    }
    ASSERT_EQ(end, DoorRun::kReturned) << run.console_text();
    // Compared as a whole list, so a second notice about the same file would fail here.
    EXPECT_EQ(run.pc.notices.lines, std::vector<std::string>{c.notice});
    EXPECT_EQ(run.caller().UserName, "JOHN DOE");
    EXPECT_EQ(run.caller().MinutesLeft, c.minutes);
    const std::string back = run.WrittenBack();
    // Counting line feeds on both sides shows whether lines were added, while leaving the
    // write-back free to change what the lines say.
    EXPECT_EQ(std::count(back.begin(), back.end(), '\n'),
              std::count(c.bytes.begin(), c.bytes.end(), '\n'))
        << back;
  }
}

// `text` with its line n (from 1) replaced by `line`.
std::string WithLine(const std::string& text, size_t n, const std::string& line) {
  size_t start = 0;
  // Steps over n - 1 line ends, so for n = 1 the loop does not run and start stays 0.
  for (size_t i = 1; i < n; ++i)
    start = text.find("\r\n", start) + 2;
  // The rest begins at the old line's own CR LF, so the new text comes without one. With
  // "A\r\nB\r\n" and n = 2, start is 3 and only "B" is replaced. The line has to end in CR LF, or
  // the search fails and substr throws.
  return text.substr(0, start) + line + text.substr(text.find("\r\n", start));
}

const std::string kDoor32 =
    "2\r\n7\r\n38400\r\nBBS\r\n1\r\nJOHN DOE\r\nJD\r\n10\r\n45\r\n1\r\n1\r\n";
const std::string kCallInfo = "JOHN DOE\r\n3\r\nCITY\r\n10\r\n25\r\nCOLOR\r\n";
const std::string kDorInfo =
    "BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n2400 "
    "BAUD,N,8,1\r\n0\r\nJOHN\r\nDOE\r\nCITY\r\n1\r\n10\r\n50\r\n";

// One person is one voter whichever kind of file names him: the name line is read whole.
TEST(ReadDropFileTest, TheCallersNameIsReadWholeCommasAndAllFromEveryKind) {
  const struct {
    const char* file;
    std::string bytes;
  } kCases[] = {
      {"DOOR.SYS", WithLine(testing::DoorSysFor(), 10, "SMITH, JOHN")},
      {"DOOR.SYS", WithLine(testing::DoorSysFor(), 10, "  SMITH, JOHN ")},
      {"DOOR.SYS", WithLine(testing::DoorSysFor(), 10, "\"SMITH, JOHN\"")},
      {"DOOR32.SYS", WithLine(kDoor32, 6, "SMITH, JOHN")},
      {"CALLINFO.BBS", WithLine(kCallInfo, 1, "SMITH, JOHN")},
      {"DORINFO1.DEF", WithLine(WithLine(kDorInfo, 7, "SMITH,"), 8, "JOHN")},
  };
  for (const auto& c : kCases) {
    // Several rows share a file name, so the first 40 bytes are added to help tell them apart.
    SCOPED_TRACE(std::string(c.file) + " " + c.bytes.substr(0, 40));
    DoorRun run;
    ASSERT_EQ(run.StartOn(c.file, c.file, c.bytes), DoorRun::kReturned) << run.console_text();
    EXPECT_EQ(run.caller().UserName, "SMITH, JOHN");
  }
}

// What is left after stripping decides, not the line's length: blanks and quotes in any mixture
// leave nothing. For DORINFO1.DEF both halves are emptied, as either one could still name
// somebody.
TEST(ReadDropFileTest, ANameOfNothingButBlanksAndQuotesNamesNoCaller) {
  const struct {
    const char* file;
    std::string bytes;
  } kCases[] = {
      {"DOOR.SYS", WithLine(testing::DoorSysFor(), 10, "")},
      {"DOOR.SYS", WithLine(testing::DoorSysFor(), 10, "    ")},
      {"DOOR.SYS", WithLine(testing::DoorSysFor(), 10, "\"")},
      {"DOOR.SYS", WithLine(testing::DoorSysFor(), 10, " \" \"\" ")},
      {"DOOR32.SYS", WithLine(kDoor32, 6, "  ")},
      {"CALLINFO.BBS", WithLine(kCallInfo, 1, "\"\"")},
      {"DORINFO1.DEF", WithLine(WithLine(kDorInfo, 7, " "), 8, "")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.bytes.substr(0, 40));
    DoorRun run;
    EXPECT_EQ(run.StartOn(c.file, c.file, c.bytes), platform::exit_code::kStartupFailed);
    EXPECT_EQ(run.console_text(), "( " + std::string(c.file) + " ) names no caller!\r\n");
    EXPECT_EQ(run.com1.received, "");
  }
}

TEST(ReadDropFileTest, TheLogoffMinuteOfAGrant) {
  const struct {
    int minute;
    // A double, so that a row can hold infinity and NaN as well as fractions.
    double granted;
    float logoff;
  } kCases[] = {
      {720, 45, 765},
      {23 * 60 + 50, 30, 20},  // past midnight
      {720, 45.5, 766},        // halves to even
      {720, 44.5, 764},
      {720, 0, 720},
      {720, 1439, 719},
      {720, 1440, 719},  // a day or more: the longest a minute of the day can hold
      {720, 32767, 719},
      {0, std::numeric_limits<double>::infinity(), 1439},
      {720, -5, 720},  // no time left
      {720, std::nan(""), 720},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(LogoffMinute(c.minute, c.granted), c.logoff) << c.minute << " + " << c.granted;
  }
}

TEST(ReadDropFileTest, ALogonBeforeMidnightRunsOutAfterIt) {
  // The clock is set before the door starts, as the log-off minute is worked out from it during
  // the start.
  DoorRun run(platform::FromCivil(2026, 12, 20, 23, 50, 0));
  run.WriteConfiguration("DOOR.SYS");
  run.WriteFile("DOOR.SYS",
                testing::JoinLines({"COM0:", "0", "8", "1", "N", "N", "N", "N", "N", "JOHN SMITH",
                                    "", "", "", "", "10", "1", "", "1800", "30"}));
  ASSERT_EQ(run.Start("ELECTA.CFG"), DoorRun::kReturned);
  EXPECT_EQ(run.caller().LogoffTime, 20);
  EXPECT_EQ(run.caller().MinutesLeft, 30);
  // Fifteen minutes on and past midnight. The log-off minute, 20, is now ahead of the clock's 5
  // again, and 20 - 5 leaves 15.
  run.pc.clock.Set(platform::FromCivil(2026, 12, 21, 0, 5, 0));
  EXPECT_EQ(terminal::ComputeMinutesLeft(*run.door), 15);
}

}  // namespace
}  // namespace electa::door
