#include "terminal/input_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/case_name.h"
#include "platform/program_end.h"
#include "terminal/door_events.h"
#include "terminal/door_fixture.h"

namespace electa::testing {
namespace {

using terminal::InputLine;

const std::string kEsc = "\x1b";
const std::string kPromptColour = kEsc + "[1;33;40m";  // yellow
const std::string kInputColour = kEsc + "[1;36;40m";   // light cyan

class InputLineTest : public ::testing::Test {
 protected:
  void SetUp() override { f.OpenRemote(); }

  // Runs one InputLine; false when the door closed instead of returning.
  bool Input(const std::string& prompt, float max_length) {
    try {
      InputLine(f.door, prompt, 0, max_length, 14);
    } catch (const platform::ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 0);
      return false;
    }
    return true;
  }

  const std::string& Answer() { return f.door.input.InputText; }

  DoorFixture f;
};

struct KeyCase {
  const char* name;
  std::string allowed;  // empty: the start-up set, codes 1 to 255
  float max_length;
  std::string sysop_types;  // on the local keyboard, before the caller's keys
  std::string caller_sends;
  std::string answer;
  std::string echo;  // what the caller sees after the prompt, before the closing line break
};
using electa::testing::PrintTo;  // a case prints as its name

class InputLineKeys : public InputLineTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(InputLineKeys, CollectsEchoesAndEndsAsTyped) {
  const KeyCase& c = GetParam();
  if (!c.allowed.empty()) f.door.startup.AllowedKeys = c.allowed;
  f.pc.keys.Type(c.sysop_types);
  f.caller.Send(c.caller_sends);

  ASSERT_TRUE(Input("Enter candidates number: ", c.max_length));

  EXPECT_EQ(Answer(), c.answer);
  // The prompt in its colour, the (empty) answer so far and the input colour twice, then
  // only the echo: ignored keys and a BS on nothing send nothing.
  EXPECT_EQ(f.TakeReceived(), kPromptColour + "Enter candidates number: " + kInputColour +
                                  kInputColour + c.echo + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, InputLineKeys,
    ::testing::Values(
        // The ballot: 5 is not allowed, 3 finds the answer full, BS makes room again.
        KeyCase{"BallotFilterAndLength", "1234", 1, "", "523\b4\r", "4", "2\b \b4"},
        KeyCase{"CarriageReturnAloneIsEmpty", "", 5, "", "\r", "", ""},
        KeyCase{"FullAnswerIgnoresMore", "", 3, "", "abcd\r", "abc", "abc"},
        KeyCase{"BackspaceOnNothingSendsNothing", "", 0, "", "\b\bz\r", "z", "z"},
        KeyCase{"SingleKeyAnswersAtOnce", "", -1, "", "x", "x", "x"},
        KeyCase{"SingleKeyCarriageReturnIsEmpty", "", -1, "", "\r", "", ""},
        KeyCase{"SingleKeyBackspaceIsNoAnswer", "", -1, "", "\bq", "q", "q"},
        KeyCase{"SingleKeyTakesOnlyAllowedKeys", "1234", -1, "", "xy3", "3", "3"},
        // Outside a chat ESC is an ordinary key when the allowed keys hold it.
        KeyCase{"EscapeIsOrdinaryOutsideChat", "", 0, "", "\x1b\r", "\x1b", "\x1b"},
        // The sysop's ordinary keys count like the caller's and reach the caller's screen.
        KeyCase{"SysopTypesForTheCaller", "", 0, "12", "\r", "12", "12"}),
    electa::testing::CaseName{});

TEST_F(InputLineTest, SingleKeyLeavesTypeAheadForTheNextInput) {
  f.caller.Send("xy");
  ASSERT_TRUE(Input("", -1));
  EXPECT_EQ(Answer(), "x");
  ASSERT_TRUE(Input("", -1));
  EXPECT_EQ(Answer(), "y");
}

TEST_F(InputLineTest, LocalCallReadsOnlyTheLocalKeyboard) {
  f.MakeLocal();
  f.pc.keys.Type("ok\r");
  ASSERT_TRUE(Input("Name: ", 0));
  EXPECT_EQ(Answer(), "ok");
  EXPECT_EQ(f.Row(1).substr(0, 8), "Name: ok");
}

TEST_F(InputLineTest, PromptLineBreaksComeBeforeTheAnswer) {
  f.caller.Send("7\r");
  InputLine(f.door, "Pick:", 2, 0, 14);
  EXPECT_EQ(f.Row(1).substr(0, 5), "Pick:");
  EXPECT_EQ(f.Row(3)[0], '7');
  EXPECT_EQ(f.Cursor(), std::make_pair(4, 1));
}

// A zero byte from the line is an ordinary character, never the start of an extended key:
// no byte pair the caller sends may start a chat, switch a flag, open a shell or close.
class CallerZeroBytes : public InputLineTest {
 protected:
  static std::string EveryPairAfterZero() {
    std::string bytes;
    for (int second = 0; second <= 255; ++second) {
      bytes += '\0';
      bytes += char(second);
    }
    return bytes;
  }

  void ExpectNoSysopAction() {
    const terminal::CallerRecord& c = f.door.caller;
    EXPECT_EQ(c.PrinterOn, 0);
    EXPECT_EQ(c.PageBellOn, 0);
    EXPECT_EQ(c.CallerAlarmOn, 0);
    EXPECT_EQ(c.ExitToDos, 0);
    EXPECT_EQ(c.SysopNext, 0);
    EXPECT_TRUE(f.pc.shell.commands.empty());
    const std::string seen = f.TakeReceived();
    EXPECT_EQ(seen.find("Sysop"), std::string::npos);
    for (int row = 1; row <= 23; ++row)
      EXPECT_EQ(f.Row(row).find("Sysop"), std::string::npos);
  }
};

TEST_F(CallerZeroBytes, AtTheBallotPromptAreFilteredLikeAnyKey) {
  f.door.startup.AllowedKeys = "1234";
  f.caller.Send(EveryPairAfterZero() + "\r");
  std::vector<std::string> answers;
  while (f.caller.incoming.size() > 0 || terminal::RemoteCharsWaiting(f.door) > 0) {
    ASSERT_TRUE(Input("Enter candidates number: ", 1)) << "the door closed";
    answers.push_back(Answer());
  }
  // The pair (0, 13) is a CR that ends the first ballot before any digit; in the second
  // the first digit, 1, is the answer and the others find it full.
  EXPECT_EQ(answers, (std::vector<std::string>{"", "1"}));
  EXPECT_EQ(f.door.startup.AllowedKeys, "1234");
  ExpectNoSysopAction();
}

TEST_F(CallerZeroBytes, WithEveryKeyAllowedArriveAsTheirSecondByte) {
  std::string bytes, expected;
  for (int second = 0; second <= 255; ++second) {
    if (second == 8 || second == 13) continue;  // BS and CR act whatever is allowed
    bytes += '\0';
    bytes += char(second);
    if (second != 0) expected += char(second);  // code 0 is not among the allowed keys
  }
  f.caller.Send(bytes + "\r");
  ASSERT_TRUE(Input("", 0));
  EXPECT_EQ(Answer(), expected);
  ExpectNoSysopAction();
}

TEST_F(InputLineTest, InactivityEndsTheDoorAfterThreeHundredSeconds) {
  EXPECT_FALSE(Input("Enter candidates number: ", 1));
  EXPECT_GE(f.pc.clock.Now(), Clock(12, 5, 0));
  EXPECT_LT(f.pc.clock.Now(), Clock(12, 5, 1));
  const std::string seen = f.TakeReceived();
  EXPECT_NE(seen.find(kEsc + "[1;31;40mSorry, but your keyboard time has expired!\x07\r\n"),
            std::string::npos);
}

TEST_F(InputLineTest, OnlyAnAcceptedKeyRenewsTheDeadline) {
  f.door.startup.AllowedKeys = "ab";
  DoorEvents events(f);
  events.At(Clock(12, 3, 0), [&] { f.caller.Send("a"); });
  // A BS, a refused key and a BS on nothing: none of them renews the deadline.
  events.At(Clock(12, 6, 0), [&] { f.caller.Send("\bz\b"); });
  EXPECT_FALSE(Input("", 0));
  EXPECT_GE(f.pc.clock.Now(), Clock(12, 8, 0));
  EXPECT_LT(f.pc.clock.Now(), Clock(12, 8, 1));
}

TEST_F(InputLineTest, InactivityEndsTheDoorDuringAChat) {
  f.pc.keys.Press(0, 68);  // F10
  EXPECT_FALSE(Input("", 0));
  EXPECT_LT(f.pc.clock.Now(), Clock(12, 5, 1));
  const std::string seen = f.TakeReceived();
  EXPECT_NE(seen.find("Sysop started chat at 12:00"), std::string::npos);
  EXPECT_NE(seen.find("Sorry, but your keyboard time has expired!"), std::string::npos);
}

TEST_F(InputLineTest, InactivityDeadlinePastMidnightStillEndsTheDoor) {
  f.pc.clock.Set(Clock(23, 58, 0));
  f.door.caller.LogoffTime = 30;  // half an hour past midnight: time enough
  EXPECT_FALSE(Input("", 0));
  EXPECT_GE(f.pc.clock.Now(), Clock(0, 3, 0, 21));
  EXPECT_LT(f.pc.clock.Now(), Clock(0, 3, 1, 21));
  EXPECT_NE(f.TakeReceived().find("Sorry, but your keyboard time has expired!"), std::string::npos);
}

TEST_F(InputLineTest, StatusLineFollowsTheClockWhileWaiting) {
  DoorEvents events(f);
  events.At(Clock(12, 1, 10), [&] { f.caller.Send("\r"); });
  ASSERT_TRUE(Input("", 0));
  EXPECT_NE(f.Row(25).find("12:01"), std::string::npos);
  EXPECT_NE(f.Row(24).find("Timeleft :  44"), std::string::npos);
}

TEST_F(InputLineTest, CarrierLostWhileWaitingEndsTheDoor) {
  DoorEvents events(f);
  events.At(Clock(12, 0, 5), [&] { f.caller.inputs.dcd = false; });
  EXPECT_FALSE(Input("", 0));
  EXPECT_EQ(f.door.caller.PortSpeed, terminal::kLocalPortSpeed);
  bool shown = false;
  for (int row = 1; row <= 23; ++row) {
    if (f.Row(row).rfind("Carrier Dropped...", 0) == 0) {
      shown = true;
      EXPECT_EQ(f.Attribute(row, 1), 0x0C);  // light red
    }
  }
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace electa::testing
