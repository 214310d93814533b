// The local log-on through DoorStartup with the LOCAL option: the two questions on the
// plain console, typed at the local keyboard, and the caller record of a local call.
#include "door/local_logon.h"

#include <gtest/gtest.h>

#include <string>

#include "door_run.h"

namespace electa::door {
namespace {

using testing::DoorRun;

// The name is trimmed, put in capitals and split at its first blank, so "Mary Ann Lee" gives MARY
// and ANN LEE. A comma does not end the answer. Graphics go on for "y", "Y" and "yes"; an empty
// answer or one that starts with a quotation mark leaves them off.
TEST(LocalLogonTest, TheTypedNameAndAnsiAnswerFillTheCaller) {
  const struct {
    const char* typed_name;
    const char* typed_answer;
    const char *user, *first, *last;
    float ansi;
  } kCases[] = {
      {"john smith", "y", "JOHN SMITH", "JOHN", "SMITH", 1},
      {"sysop", "yes", "SYSOP", "SYSOP", "", 1},
      {"Mary Ann Lee", "Y", "MARY ANN LEE", "MARY", "ANN LEE", 1},
      {"   padded name   ", "n", "PADDED NAME", "PADDED", "NAME", 0},
      {"Ren\x82 Lef\x8A", "no", "REN\x82 LEF\x8A", "REN\x82", "LEF\x8A", 0},  // a to z only
      {"", "", "", "", "", 0},
      {"smith, john", "\"y\"", "SMITH, JOHN", "SMITH,", "JOHN", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed_name);
    DoorRun run;
    run.WriteConfiguration("DOOR.SYS");
    // Both answers are queued before Start, which returns only when the log-on is over. Each
    // carriage return ends one answer, so an empty name still needs its own.
    run.pc.keys.Type(std::string(c.typed_name) + "\r" + c.typed_answer + "\r");
    ASSERT_EQ(run.Start("ELECTA.CFG LOCAL"), DoorRun::kReturned);
    EXPECT_EQ(run.caller().UserName, c.user);
    EXPECT_EQ(run.caller().FirstName, c.first);
    EXPECT_EQ(run.caller().LastName, c.last);
    EXPECT_EQ(run.caller().AnsiMode, c.ansi);
  }
}

TEST(LocalLogonTest, AsksInColourOnTheConsoleAndFillsALocalCall) {
  // The late hour makes the 500 minutes run past midnight: 23:00 is minute 1380, and the log-off
  // time wraps to minute 440, which is 07:20.
  DoorRun run(platform::FromCivil(2026, 12, 20, 23, 0, 20));
  run.WriteConfiguration("DOOR.SYS");
  run.pc.keys.Type("john smith\ry\r");
  ASSERT_EQ(run.Start("electa.cfg local"), DoorRun::kReturned);

  // The typed answer is searched for together with its question, so this also proves that it is
  // echoed on the same row. The questions differ in colour: yellow, then light green.
  EXPECT_EQ(run.AttributeOf("Please enter your full complete name? john smith"), 0x0E);
  EXPECT_EQ(run.AttributeOf("Do you want ANSI graphics (Y/N)? y"), 0x0A);
  const terminal::CallerRecord& c = run.caller();
  EXPECT_EQ(run.door->startup.BbsType, "LOCAL");
  EXPECT_EQ(c.SysopName, "SYSOP ONE");
  // Speed 1 with port 0 is also what the DORINFO reader leaves for a local call.
  EXPECT_EQ(c.PortSpeed, 1);
  EXPECT_EQ(c.CommPort, 0);
  EXPECT_EQ(c.DataBits, 8);
  // The password field is twelve characters wide, so nine letters are followed by three blanks.
  EXPECT_EQ(c.Password.text(), "MARZIPANE   ");
  EXPECT_EQ(c.ByteLimit, 999);
  EXPECT_EQ(c.UserRecordNumber, 0);
  EXPECT_EQ(c.ConferenceNumber, 0);
  EXPECT_EQ(c.CallInfoLine9, 0);
  EXPECT_EQ(c.LogoffTime, 440);  // 1380 + 500 - 1440
  EXPECT_EQ(c.MinutesLeft, 500);
  EXPECT_EQ(c.StartTime, "23:00");
  EXPECT_EQ(c.PageBellOn, -1);
  EXPECT_EQ(c.CallerAlarmOn, -1);
  EXPECT_EQ(c.DisplayOn, 0);
  EXPECT_EQ(c.PrinterOn, 0);
  EXPECT_EQ(c.Node, 1);
  EXPECT_EQ(c.MinutesAdded, 0);
  EXPECT_EQ(run.door->output.LocalEcho, 0);
  EXPECT_EQ(run.door->output.CurrentForeground, 7);
  // No drop file was looked for and no port was touched.
  EXPECT_EQ(run.console_text().find("Could not"), std::string::npos);
  EXPECT_EQ(run.PortState(), lowlevel::comm_error::kNotOpen);
}

}  // namespace
}  // namespace electa::door
