// Macro substitution: every macro's value and number form, the tokens that are not macros,
// and the macros that act.
#include "terminal/macros.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/door_fixture.h"
#include "terminal/output_engine.h"
#include "terminal/time_limit.h"

namespace electa::terminal {
namespace {

using testing::DoorFixture;
using testing::ScreenLine;

// Checks macro tokens at two levels: ExpandMacro called directly for the text it returns, and
// EmitCodedText or VisibleText walking a whole text, for what a macro does to the screens, the
// line and the speaker. A table pairs each token with a change to the door's record and the
// expected value. Every case builds its own DoorFixture, so a change made for one token cannot
// reach the next.
struct MacroCase {
  const char* token;
  void (*set_up)(Door&);
  std::string value;
};

// Leaves the record as the fixture fills it, so that the loop can call set_up without testing for
// null.
void Nothing(Door&) {}

TEST(ExpandMacroTest, EveryMacroShowsItsField) {
  // Numbers keep a leading place for the sign, hence " 25" but "-5", and large ones are written
  // out without an exponent. Stored texts are padded to their field: SPRINGFIELD has 11 characters
  // and gets 13 blanks, 24 in all. A kilobyte is 1024 bytes and the fraction is not shown: 1535
  // gives 1, and 10,000,000,000 gives 9765625.
  const MacroCase cases[] = {
      {"@BYTESLEFT@", Nothing, " 0"},  // filled by no reader
      {"@BYTESLEFT@", [](Door& d) { d.caller.BytesLeft = 123456789012.0; }, " 123456789012"},
      {"@BYTELIMIT@", [](Door& d) { d.caller.ByteLimit = 999; }, " 999"},
      {"@BYTELIMIT@", [](Door& d) { d.caller.ByteLimit = 2.5; }, " 2.5"},
      {"@CITY@", [](Door& d) { d.caller.City = "SPRINGFIELD"; },
       "SPRINGFIELD" + std::string(13, ' ')},
      {"@CITY@", Nothing, ""},  // never stored: zero bytes are not shown
      {"@DATAPHONE@", [](Door& d) { d.caller.DataPhone = "555-0100"; }, "555-0100     "},
      {"@DLBYTES@", [](Door& d) { d.caller.DownloadBytes = 1234567890123.0; }, " 1234567890123"},
      {"@DLFILES@", [](Door& d) { d.caller.Downloads = 25; }, " 25"},
      {"@EXPDATE@", Nothing, ""},
      {"@FIRST@", Nothing, "John"},
      {"@FIRST@", [](Door& d) { d.caller.FirstName = "o'brien"; }, "O'Brien"},
      {"@FIRSTU@", Nothing, "JOHN"},
      {"@HOMEPHONE@", [](Door& d) { d.caller.HomePhone = "555-0199"; }, "555-0199     "},
      {"@KBLEFT@", [](Door& d) { d.caller.BytesLeft = 1535; }, " 1"},
      {"@KBLEFT@", Nothing, " 0"},
      {"@KBLEFT@", [](Door& d) { d.caller.BytesLeft = 10'000'000'000.0; }, " 9765625"},
      {"@LASTDATEON@", [](Door& d) { d.caller.LastDateOn = "12-19-2026"; },
       "12-19-2026" + std::string(10, ' ')},
      {"@LASTTIMEON@", Nothing, ""},
      {"@NUMTIMESON@", Nothing, " 0"},
      {"@NUMTIMESON@", [](Door& d) { d.caller.TimesOn = 31000; }, " 31000"},
      {"@SECURITY@", [](Door& d) { d.caller.SecurityLevel = -5; }, "-5"},
      {"@SECURITY@", [](Door& d) { d.caller.SecurityLevel = 100000; }, " 100000"},
      {"@UPBYTES@", Nothing, " 0"},
      {"@UPFILES@", [](Door& d) { d.caller.Uploads = 3; }, " 3"},
      {"@USER@", Nothing, "JOHN SMITH"},
      {"@BOARDNAME@", Nothing, "THE TEST BOARD"},
      {"@NODE@", Nothing, " 1"},
      {"@NODE@", [](Door& d) { d.caller.Node = 12; }, " 12"},
      {"@SYSDATE@", Nothing, "12-20-2026"},
      {"@SYSTIME@", Nothing, "12:00"},
  };
  for (const MacroCase& c : cases) {
    DoorFixture f;
    c.set_up(f.door);
    EXPECT_EQ(ExpandMacro(f.door, c.token), c.value) << c.token;
  }
}

TEST(ExpandMacroTest, TheClockMacrosReadTheClock) {
  // One-digit parts show that month, day, hour and minute are filled with zeros; the 59 seconds
  // show that the time is cut to the minute, not rounded up.
  DoorFixture f(platform::FromCivil(2027, 3, 4, 9, 5, 59));
  EXPECT_EQ(ExpandMacro(f.door, "@SYSDATE@"), "03-04-2027");
  EXPECT_EQ(ExpandMacro(f.door, "@SYSTIME@"), "09:05");
}

TEST(ExpandMacroTest, MinutesLeftComeFromTheLogoffTime) {
  DoorFixture f(platform::FromCivil(2026, 12, 20, 23, 55, 0));
  // 23:55 is minute 1435, so a logoff at 1440 leaves 5. The stored 99 is there to differ from
  // that, so a macro that read MinutesLeft would fail.
  f.door.caller.LogoffTime = 1440;
  f.door.caller.MinutesLeft = 99;
  EXPECT_EQ(ExpandMacro(f.door, "@MINLEFT@"), " 5");
  EXPECT_EQ(ExpandMacro(f.door, "@TIMELEFT@"), " 5");
  EXPECT_EQ(f.door.caller.MinutesLeft, 99);  // the macro does not store it
}

// The match is exact: case, both @ signs and blanks inside the token count.
TEST(ExpandMacroTest, TokensThatAreNoMacrosAreEmpty) {
  for (const char* token :
       {"@user@", "@User@", "@NOSUCH@", "@@", "@USER", "USER@", "@ USER@", "@USER @", ""}) {
    DoorFixture f;
    EXPECT_EQ(ExpandMacro(f.door, token), "") << token;
  }
}

TEST(ExpandMacroTest, AValueIsShownAsItIs) {
  DoorFixture f;
  f.OpenRemote();
  // The name contains a colour code and a macro of its own. Had they acted, column 3 would show a
  // yellow letter of the expanded name instead of a plain X.
  f.door.caller.UserName = "A@X0EB@USER@";
  EmitCodedText(f.door, "@USER@!");
  EXPECT_EQ(f.TakeReceived(), "A@X0EB@USER@!");
  EXPECT_EQ(f.Row(1), ScreenLine("A@X0EB@USER@!"));
  EXPECT_EQ(f.Attribute(1, 3), 0x07);
}

TEST(ExpandMacroTest, BeepSoundsTheBellEachTimeItIsWalked) {
  DoorFixture f;
  f.OpenRemote();
  f.door.caller.PageBellOn = -1;
  const std::string text = "A@BEEP@B";
  // Measuring expands the macro too, so this call already sends the first bell, ahead of the A.
  EXPECT_EQ(VisibleText(f.door, text), "AB");
  EmitCodedText(f.door, text);
  // Once measured, once printed.
  EXPECT_EQ(f.TakeReceived(), "\aA\aB");
  EXPECT_EQ(f.Row(1), ScreenLine("AB"));
  EXPECT_FALSE(f.pc.speaker.tones.empty());
}

TEST(ExpandMacroTest, ClsMidLineClearsBothScreensAndTheRestStartsAtTheTop) {
  DoorFixture f;
  f.OpenRemote();
  std::string earlier = "earlier lines";
  // Three line breaks leave the cursor on row 4, so AB is printed there and has to vanish with the
  // earlier text.
  PrintText(f.door, earlier, 0, 3, 7);
  f.TakeReceived();
  EmitCodedText(f.door, "AB@CLS@CD");
  // Even an ANSI caller gets the clear as a single form feed, in its place between the characters.
  EXPECT_EQ(f.TakeReceived(), "AB\fCD");
  EXPECT_EQ(f.Row(1), ScreenLine("CD"));
  for (int row = 2; row <= 23; ++row)
    EXPECT_EQ(f.Row(row), ScreenLine("")) << row;
  EXPECT_EQ(f.Cursor(), std::make_pair(1, 3));
  EXPECT_NE(f.Row(24).find("JOHN SMITH"), std::string::npos);  // the status line stays
}

TEST(ExpandMacroTest, ThePromptMacrosWaitForAKeyAndShowNothing) {
  struct Case {
    const char* token;
    const char* result;  // ServiceResult afterwards; "PRES" leaves it alone
  };
  for (const Case& c : {Case{"@MORE@", "N"}, Case{"@WAIT@", "before"}}) {
    SCOPED_TRACE(c.token);
    DoorFixture f;
    f.OpenRemote();
    f.door.service.ServiceResult = "before";
    // The key is queued first because the macro waits for it inside the call. @MORE@ stores it in
    // upper case, n as N, while @WAIT@ takes the key and leaves ServiceResult as it was.
    f.pc.keys.Type("n");
    EXPECT_EQ(ExpandMacro(f.door, c.token), "");
    EXPECT_EQ(f.door.service.ServiceResult, c.result);
    EXPECT_TRUE(f.pc.keys.keys.empty());
    EXPECT_EQ(f.Cursor(), std::make_pair(1, 1));  // the prompt erased itself
  }
}

}  // namespace
}  // namespace electa::terminal
