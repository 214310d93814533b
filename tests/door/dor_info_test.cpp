// The DORINFO file read through DoorStartup and written back: the speed line, the names
// apart, the local test, and the lines after 12 kept.
#include "door/dor_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door_run.h"
#include "lowlevel/serial/serial_driver.h"

namespace electa::door {
namespace {

using terminal::CallerRecord;
using testing::DoorRun;
using testing::JoinLines;
using testing::Spaces;
using testing::With;

std::vector<std::string> DorInfoLines() {
  return {"THE TEST BOARD",  "SYSOP", "ONE", "COM1", "2400 BAUD,N,8,1", "0", "JOHN", "DOE",
          "SPRINGFIELD, IL", "1",     "110", "45"};
}

// The door runs inside the constructor, so a test must check exit_code before it trusts anything
// in caller(). The file is named twice, once as the DOS path the door is given and once with
// forward slashes.
struct DorInfoRun : DoorRun {
  explicit DorInfoRun(const std::string& bytes) {
    exit_code = StartOn("C:\\RBBS\\DORINFO1.DEF", "RBBS/DORINFO1.DEF", bytes);
  }
  int exit_code;
};

TEST(DorInfoTest, ReadsTheTwelveLines) {
  DorInfoRun run(JoinLines(DorInfoLines()));
  ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
  const CallerRecord& c = run.caller();
  EXPECT_EQ(c.CommPort, 1);
  EXPECT_EQ(c.PortSpeed, 2400);
  EXPECT_EQ(c.DataBits, 8);
  // The first figure is the divisor, 115200 / 2400 = 48.
  EXPECT_EQ(run.com1.settings, (platform::LineSettings{48, 8, 'N', 1}));
  EXPECT_EQ(c.FirstName, "JOHN");
  EXPECT_EQ(c.LastName, "DOE");
  EXPECT_EQ(c.UserName, "JOHN DOE");
  // City is a fixed field of 24 characters: the 15 of the text and 9 blanks.
  EXPECT_EQ(c.City.text(), "SPRINGFIELD, IL" + Spaces(9));
  EXPECT_EQ(c.AnsiMode, 1);
  EXPECT_EQ(c.SecurityLevel, 110);
  EXPECT_EQ(c.LogoffTime, 12 * 60 + 45);
  EXPECT_EQ(c.SysopName, "SYSOP ONE");
  EXPECT_EQ(c.PageBellOn, 0);
  EXPECT_EQ(c.CallerAlarmOn, 0);
  EXPECT_EQ(c.Node, 1);
  EXPECT_EQ(c.HomePhone, terminal::CallerRecord().HomePhone);  // not carried
}

// The data bits are looked for at a fixed distance after the blank, the eighth character, not by
// counting commas. In "BAUD,N,8,1" that is the 8; in "BAUD-R,N,8,1" it is the N, so the frame
// stays at 8.
TEST(DorInfoTest, TheSpeedLine) {
  const struct {
    const char* line;
    int32_t speed;
    float data_bits;
  } kCases[] = {
      {"2400 BAUD,N,8,1", 2400, 8},
      {"19200 BAUD,E,7,1", 19200, 7},
      {"57600", 57600, 8},             // no blank: all of it is the rate
      {"38400 BAUD", 38400, 8},        // too short for the data bits
      {"9600 BAUD-R,N,8,1", 9600, 8},  // no digit at the data-bits place
      {"2400.5 BAUD,N,8,1", 2400, 8},
      {"0 BAUD,N,8,1", 0, 8},
      {"", 0, 8},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    // No row expects -1, so a call that leaves the speed unset fails. The data bits start at 8, so
    // only the row with 7 proves that they are read from the line.
    int32_t speed = -1;
    float data_bits = 8;
    ReadDorInfoSpeed(c.line, speed, data_bits);
    EXPECT_EQ(speed, c.speed);
    EXPECT_EQ(data_bits, c.data_bits);
  }
}

TEST(DorInfoTest, ASpeedOfZeroOrCom0IsALocalCall) {
  const struct {
    const char* port;
    const char* speed;
  } kCases[] = {
      {"COM1", "0 BAUD,N,8,1"},
      {"COM1", ""},
      // Synchronet's and Mystic's local log-on: COM0 with the board's usual rate.
      {"COM0", "38400 BAUD,N,8,1"},
      {"COM0", "0 BAUD,N,8,1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.port) + " " + c.speed);
    DorInfoRun run(JoinLines(With(With(DorInfoLines(), 4, c.port), 5, c.speed)));
    ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
    EXPECT_EQ(run.caller().PortSpeed, 1);
    EXPECT_EQ(run.caller().CommPort, 0);
    EXPECT_EQ(run.PortState(), lowlevel::comm_error::kNotOpen);
  }
}

// Boards that write a line more or one fewer than the standard: the names come from where
// the file's own shape puts them, never from the city, and the file goes back in its shape.
TEST(DorInfoTest, AFileOfAnotherShapeIsReadRight) {
  // Each row gives a file of 13, 11 or 12 lines, the user name it must yield and the exact lines
  // expected back. A name given twice must not be joined to itself: "ZORRO", "ZORRO" is the user
  // ZORRO.
  const struct {
    const char* what;
    std::vector<std::string> lines;
    const char* name;
    std::vector<std::string> written;
  } kCases[] = {
      {"an empty line after the rate, the name twice",
       {"THE TEST BOARD", "SYSOP", "SYSOP", "COM1", "2400 BAUD,N,8,1", "", "0", "JOHN DOE",
        "JOHN DOE", "SPRINGFIELD, IL", "1", "110", "45"},
       "JOHN DOE",
       {"THE TEST BOARD", "SYSOP", "SYSOP", "COM1", "2400 BAUD,N,8,1", "", " 0 ", "JOHN DOE",
        "JOHN DOE", "SPRINGFIELD, IL" + Spaces(9), " 1 ", " 110 ", " 45 "}},
      {"no network flag",
       {"THE TEST BOARD", "SYSOP", "ONE", "COM1", "2400 BAUD,N,8,1", "JOHN", "DOE",
        "SPRINGFIELD, IL", "1", "110", "45"},
       "JOHN DOE",
       {"THE TEST BOARD", "SYSOP", "ONE", "COM1", "2400 BAUD,N,8,1", "JOHN", "DOE",
        "SPRINGFIELD, IL" + Spaces(9), " 1 ", " 110 ", " 45 "}},
      {"the one-word name twice",
       {"THE TEST BOARD", "SYSOP", "ONE", "COM1", "2400 BAUD,N,8,1", "0", "ZORRO", "ZORRO",
        "SPRINGFIELD, IL", "1", "110", "45"},
       "ZORRO",
       {"THE TEST BOARD", "SYSOP", "ONE", "COM1", "2400 BAUD,N,8,1", " 0 ", "ZORRO", "ZORRO",
        "SPRINGFIELD, IL" + Spaces(9), " 1 ", " 110 ", " 45 "}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    DorInfoRun run(JoinLines(c.lines));
    ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
    EXPECT_EQ(run.caller().UserName, c.name);
    // A reader one line out of step would fail here or at the three figures below, even if the
    // name came out right.
    EXPECT_EQ(run.caller().City.text(), "SPRINGFIELD, IL" + Spaces(9));
    EXPECT_EQ(run.caller().AnsiMode, 1);
    EXPECT_EQ(run.caller().SecurityLevel, 110);
    EXPECT_EQ(run.caller().MinutesLeft, 45);
    EXPECT_EQ(run.pc.notices.lines, std::vector<std::string>{});
    // Figures come back in number form, a blank for the sign and one after, so "110" becomes " 110
    // ". The city comes back padded to 24, and the empty line of the first row stays empty.
    EXPECT_EQ(run.WrittenBack(), JoinLines(c.written));
  }
}

TEST(DorInfoTest, WritesBackTwelveLinesAndKeepsTheRest) {
  const struct {
    const char* what;
    std::vector<std::string> after_12;
    const char* end;
  } kCases[] = {
      {"12 lines", {}, "\r\n"},
      {"13 lines", {"EXTRA LINE"}, "\r\n"},
      {"LF only", {"EXTRA, LINE", ""}, "\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = DorInfoLines();
    lines.insert(lines.end(), c.after_12.begin(), c.after_12.end());
    DorInfoRun run(JoinLines(lines, c.end));
    ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
    // Changing two fields shows that the new lines are built from the caller record and not copied
    // from the file as read. The six letters are padded with 18 blanks to the field's 24.
    run.caller().City = "BERLIN";
    run.caller().SecurityLevel = 20;
    std::vector<std::string> written = {"THE TEST BOARD",      "SYSOP", "ONE",  "COM1",
                                        "2400 BAUD,N,8,1",     " 0 ",   "JOHN", "DOE",
                                        "BERLIN" + Spaces(18), " 1 ",   " 20 ", " 45 "};
    written.insert(written.end(), c.after_12.begin(), c.after_12.end());
    EXPECT_EQ(run.WrittenBack(), JoinLines(written, c.end));
  }
}

}  // namespace
}  // namespace electa::door
