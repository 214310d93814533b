// CALLINFO.BBS read through DoorStartup and written back: the speed codes, the local test,
// the expert flag, and every line from 30 on kept however many there are.
#include "door/call_info.h"

#include <gtest/gtest.h>

#include <functional>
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

std::vector<std::string> CallInfoLines() {
  return {"JOHN SMITH",
          "4",
          "SPRINGFIELD, IL",
          "50",
          "60",
          "COLOR",
          "SECRET",
          "77",
          "3",
          "11:58",
          "KEEP ME, AS IS",
          "1,2",
          "4",
          "1234.5",
          "2048000",
          "123456",
          "555-123-4567",
          "12/19/26",
          "EXPERT",
          "Z",
          "SOMETHING",
          "42",
          "24",
          "6",
          "5",
          "9",
          "8",
          "REMOTE",
          "COM2"};
}

std::vector<std::string> CallInfoWritten() {
  return {"JOHN SMITH",
          " 4 ",
          "SPRINGFIELD, IL" + Spaces(9),
          " 50 ",
          " 60 ",
          "COLOR",
          "SECRET" + Spaces(6),
          " 77 ",
          " 3 ",
          "11:58",
          "KEEP ME, AS IS",
          "1,2",  // the board's list, whole
          " 4 ",
          " 1234.5 ",
          " 2048000 ",
          " 123456 ",
          "555-123-4567 ",
          "12/19/26" + Spaces(12),
          "EXPERT",
          "Z    ",
          "SOMETHING ",
          " 42 ",
          " 24 ",
          " 6 ",
          " 5 ",
          " 9 ",
          " 8",
          "REMOTE",
          "COM2"};
}

// Starts a door on the given file bytes and keeps its machine for the checks. The base DoorRun is
// built first, so pc exists when com2 is bound.
struct CallInfoRun : DoorRun {
  // com2 is a reference, so it has to be bound in the initialiser list, before StartOn sets up the
  // port. 0x2F8 and 3 are the usual address and interrupt of COM2.
  explicit CallInfoRun(const std::string& bytes, const std::string& options = "")
      : com2(pc.Line(0x2F8, 3)) {
    exit_code = StartOn("C:\\WC\\CALLINFO.BBS", "WC/CALLINFO.BBS", bytes, "ELECTA.CFG " + options);
  }
  testing::FakeLine& com2;
  int exit_code;
};

TEST(CallInfoTest, ReadsEveryLineIntoItsField) {
  CallInfoRun run(JoinLines(CallInfoLines()));
  // Without a normal return the fields mean nothing, so the test stops here and shows what the
  // door put on the console.
  ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
  const CallerRecord& c = run.caller();
  EXPECT_EQ(c.UserName, "JOHN SMITH");
  EXPECT_EQ(c.FirstName, "JOHN");
  EXPECT_EQ(c.LastName, "SMITH");
  EXPECT_EQ(c.PortSpeed, 19200);
  EXPECT_EQ(c.CommPort, 2);
  // Speed code 4 stands for 19200, and the divisor is 115200 / 19200 = 6.
  EXPECT_EQ(run.com2.settings, (platform::LineSettings{6, 8, 'N', 1}));
  EXPECT_EQ(c.City.text(), "SPRINGFIELD, IL" + Spaces(9));
  EXPECT_EQ(c.SecurityLevel, 50);
  EXPECT_EQ(c.LogoffTime, 13 * 60);
  EXPECT_EQ(c.AnsiMode, 1);
  EXPECT_EQ(c.Password.text(), "SECRET" + Spaces(6));
  EXPECT_EQ(c.UserRecordNumber, 77);
  EXPECT_EQ(c.CallInfoLine9, 3);
  EXPECT_EQ(c.LogonTime.text(), "11:58");
  EXPECT_EQ(c.Conferences.text(), "1" + Spaces(49));
  EXPECT_EQ(c.CallInfoLine13, 4);
  EXPECT_EQ(c.CallInfoLine14, 1234.5);
  EXPECT_EQ(c.ByteLimit, 2048000);
  EXPECT_EQ(c.DownloadBytes, 123456);
  EXPECT_EQ(c.HomePhone.text(), "555-123-4567 ");
  EXPECT_EQ(c.LastDateOn.text(), "12/19/26" + Spaces(12));
  EXPECT_EQ(c.ExpertFlag.text(), "Y");
  EXPECT_EQ(c.DefaultProtocol.text(), "Z    ");
  EXPECT_EQ(c.CallInfoLine21.text(), "SOMETHING ");
  EXPECT_EQ(c.TimesOn, 42);
  EXPECT_EQ(c.PageLength, 24);
  EXPECT_EQ(c.CallInfoLine24, 6);
  EXPECT_EQ(c.Uploads, 5);
  EXPECT_EQ(c.Downloads, 9);
  EXPECT_EQ(c.DataBits, 8);
  EXPECT_EQ(c.PageBellOn, 0);
  EXPECT_EQ(c.CallerAlarmOn, 0);
  EXPECT_EQ(c.Node, 1);
  EXPECT_EQ(c.DisplayOn, 0);  // not carried: the start value
}

// Each row changes one or two lines of the good file and checks what that change decides. Case
// matters: "NOVICE" clears the expert flag, while "novice" counts as anything else and sets it.
TEST(CallInfoTest, LineRules) {
  const struct {
    const char* what;
    std::vector<std::string> lines;
    std::function<void(CallInfoRun&)> check;
  } kCases[] = {
      {"speed code 0", With(CallInfoLines(), 2, "0"),
       [](CallInfoRun& r) { EXPECT_EQ(r.caller().PortSpeed, 2400); }},
      {"speed code 5", With(CallInfoLines(), 2, "5"),
       [](CallInfoRun& r) { EXPECT_EQ(r.caller().PortSpeed, 38400); }},
      {"LOCAL overrides any code", With(With(CallInfoLines(), 2, "9"), 28, "LOCAL"),
       [](CallInfoRun& r) {
         EXPECT_EQ(r.caller().PortSpeed, 1);
         EXPECT_EQ(r.caller().CommPort, 0);
         EXPECT_EQ(r.PortState(2), lowlevel::comm_error::kNotOpen);
       }},
      {"NOVICE", With(CallInfoLines(), 19, "NOVICE"),
       [](CallInfoRun& r) { EXPECT_EQ(r.caller().ExpertFlag.text(), "N"); }},
      {"anything else is expert", With(CallInfoLines(), 19, "novice"),
       [](CallInfoRun& r) { EXPECT_EQ(r.caller().ExpertFlag.text(), "Y"); }},
      {"MONO", With(CallInfoLines(), 6, "MONO"),
       [](CallInfoRun& r) { EXPECT_EQ(r.caller().AnsiMode, 0); }},
      {"seven data bits", With(CallInfoLines(), 27, "7"),
       [](CallInfoRun& r) {
         // Seven data bits bring even parity, eight bring none. The divisor stays 6 because the
         // speed code is unchanged.
         EXPECT_EQ(r.com2.settings, (platform::LineSettings{6, 7, 'E', 1}));
       }},
      {"other data bits", With(CallInfoLines(), 27, "6"),
       [](CallInfoRun& r) { EXPECT_EQ(r.caller().DataBits, 8); }},
      {"port COM1", With(CallInfoLines(), 29, "COM1"),
       [](CallInfoRun& r) { EXPECT_EQ(r.com1.settings.divisor, 6); }},
      {"one-word name", With(CallInfoLines(), 1, "SYSOP"),
       [](CallInfoRun& r) {
         // With no space to split at, the one word serves as both first and last name.
         EXPECT_EQ(r.caller().FirstName, "SYSOP");
         EXPECT_EQ(r.caller().LastName, "SYSOP");
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new run for each row, so no field or port setting carries over. A failed ASSERT leaves the
    // whole test, so the rows after it do not run.
    CallInfoRun run(JoinLines(c.lines));
    ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
    c.check(run);
  }
}

// Codes 6 and 7 give 38400 silently; 9 and -1 give a usable speed plus a notice naming the code.
// With LOCKED:19200 the fallback is the locked rate instead of 38400. A local call ignores the
// code, so even 9 brings no notice.
TEST(CallInfoTest, SpeedCodesBeyondTheTableServeTheCaller) {
  const struct {
    const char* code;
    const char* options;
    const char* where;
    int32_t speed;
    const char* notice;
  } kCases[] = {
      {"6", "", "REMOTE", 38400, ""},  // 38400
      {"7", "", "REMOTE", 38400, ""},  // any other rate
      {"9", "", "REMOTE", 38400,
       "C:\\WC\\CALLINFO.BBS: speed code 9 on line 2 is none the door knows; the caller is "
       "served at 38400"},
      {"-1", "LOCKED:19200", "REMOTE", 19200,
       "C:\\WC\\CALLINFO.BBS: speed code -1 on line 2 is none the door knows; the caller is "
       "served at 19200, the locked rate"},
      {"9", "", "LOCAL", terminal::kLocalPortSpeed, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.options + " " + c.where);
    CallInfoRun run(JoinLines(With(With(CallInfoLines(), 2, c.code), 28, c.where)), c.options);
    ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
    EXPECT_EQ(run.caller().PortSpeed, c.speed);
    EXPECT_EQ(run.console_text(), "");
    // An empty notice in the table means that no line at all is expected, not one empty line.
    EXPECT_EQ(run.pc.notices.lines,
              *c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{});
    // 38400 needs divisor 3 and 19200 needs 6. A local call opens no port, so there is no divisor
    // to compare.
    if (c.speed != terminal::kLocalPortSpeed) {
      EXPECT_EQ(run.com2.settings.divisor, 115200 / c.speed);
    }
  }
}

TEST(CallInfoTest, WritesBackEveryLineAndKeepsTheBoardsLinesFrom30On) {
  std::vector<std::string> more = {"LINE 30", "", "LINE, 32"};
  for (int n = 33; n <= 45; ++n)
    more.push_back("LINE " + std::to_string(n));
  const struct {
    const char* what;
    std::vector<std::string> after_29;
    const char* end;
  } kCases[] = {
      {"29 lines", {}, "\r\n"},
      {"32 lines", {"LINE 30", "", "LINE, 32"}, "\r\n"},
      {"more than 40 lines", more, "\r\n"},
      {"LF only", {"LINE 30"}, "\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = CallInfoLines();
    lines.insert(lines.end(), c.after_29.begin(), c.after_29.end());
    // The same line end goes into the input and the expected output, so a file with bare LF has to
    // come back with LF, not CR LF.
    CallInfoRun run(JoinLines(lines, c.end));
    ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
    std::vector<std::string> written = CallInfoWritten();
    // Unlike the first 29, these lines are expected back exactly as they went in, with no padding
    // added.
    written.insert(written.end(), c.after_29.begin(), c.after_29.end());
    EXPECT_EQ(run.WrittenBack(), JoinLines(written, c.end));
  }
}

TEST(CallInfoTest, AfterACarrierLossLine28SaysLocal) {
  CallInfoRun run(JoinLines(CallInfoLines()));
  ASSERT_EQ(run.exit_code, DoorRun::kReturned);
  run.caller().PortSpeed = 1;  // what the lost carrier leaves
  run.caller().AnsiMode = 0;
  run.caller().ExpertFlag = "N";
  std::vector<std::string> written = CallInfoWritten();
  written[5] = "MONO";
  written[18] = "NOVICE";
  written[27] = "LOCAL";
  EXPECT_EQ(run.WrittenBack(), JoinLines(written));
}

TEST(CallInfoTest, AFileShortenedMeanwhileGetsNoLinesItNoLongerHas) {
  CallInfoRun run(JoinLines(CallInfoLines()));
  ASSERT_EQ(run.exit_code, DoorRun::kReturned);
  run.WriteFile("WC/CALLINFO.BBS", "JOHN SMITH\r\n3\r\n");  // shortened meanwhile
  EXPECT_EQ(run.WrittenBack(), "JOHN SMITH\r\n 3 \r\n");
}

}  // namespace
}  // namespace electa::door
