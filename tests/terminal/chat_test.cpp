// The sysop's chat inside an InputLine: start and end, colours, the word wrap, the credit.
#include <gtest/gtest.h>

#include <string>

#include "harness/caller_terminal.h"
#include "harness/case_name.h"
#include "terminal/door_events.h"
#include "terminal/door_fixture.h"
#include "terminal/input_line.h"
#include "terminal/sysop_keys.h"

namespace electa::testing {
namespace {

// Scripts a sysop chat inside one blocking terminal::InputLine call, then checks both screens,
// InputText and the logoff time. F10 is queued before the call or pressed during it, and
// DoorEvents steps, waiting for text the caller receives or for a clock time, type the rest while
// the call runs. The steps have to be set up before InputLine, because the test body gets control
// back only when the input ends. The parameterised suites reuse the fixture for the word wrap and
// the time credit.
const std::string kGreeting = "Hello, JOHN SMITH. This is SYSOP ONE. ";
const std::string kCyan = "\x1b[1;36;40m";   // the caller's keys
const std::string kGreen = "\x1b[1;32;40m";  // the sysop's keys
const std::string kWhite = "\x1b[1;37;40m";
constexpr char kF10 = 68;

class ChatTest : public ::testing::Test {
 protected:
  void SetUp() override { f.OpenRemote(); }

  // The key goes in as an extended pair, a zero byte and then kF10, and stays queued until
  // InputLine reads the local keyboard.
  void StartChatNow() { f.pc.keys.Press(0, kF10); }
  void SysopEndsChat() { f.pc.keys.Type("\x1b"); }

  // The first local row that starts with `text`, or 0.
  int LocalRowStarting(const std::string& text) {
    // Window 2 owns rows 24 and 25, so the search stops at 23. The topmost match wins, and rfind
    // from position 0 tests the prefix only.
    for (int row = 1; row <= 23; ++row) {
      if (f.Row(row).rfind(text, 0) == 0) return row;
    }
    return 0;
  }
  int CallerRowStarting(const std::string& text) {
    for (int row = 1; row <= CallerTerminal::kRows; ++row) {
      if (screen.Row(row).rfind(text, 0) == 0) return row;
    }
    return 0;
  }

  DoorFixture f;
  CallerTerminal screen;
};

// The input allows only the keys 1 to 4 and one character, yet h and o pass during the chat.
// Afterwards both limits hold again: of "34" the 3 is taken and the 4 finds the answer full.
TEST_F(ChatTest, ChatTakesEveryKeyInItsColoursAndGivesTheInputBack) {
  f.door.startup.AllowedKeys = "1234";
  StartChatNow();
  DoorEvents events(f);
  // Each match starts where the last one ended, so the "\r\n" step means the line break after the
  // o, not those sent before the greeting.
  events.WhenCallerSees(kGreeting, [&] { f.caller.Send("h"); })
      .WhenCallerSees(kCyan + "h", [&] { f.pc.keys.Type("o"); })
      .WhenCallerSees(kGreen + "o", [&] { f.caller.Send("\r"); })  // a chat line ends
      .WhenCallerSees("\r\n", [&] { SysopEndsChat(); })
      .WhenCallerSees("Sysop ended chat at 12:00", [&] { f.caller.Send("34\r"); });
  terminal::InputLine(f.door, "", 0, 1, 14);

  EXPECT_EQ(f.door.input.InputText, "3");
  EXPECT_EQ(f.door.startup.AllowedKeys, "1234");
  const std::string seen = f.TakeReceived();
  EXPECT_NE(seen.find("\r\n\r\n\r\n" + kWhite + "Sysop started chat at 12:00\r\n\r\n" + kGreen +
                      kGreeting + kCyan + "h" + kGreen + "o\r\n\r\n\r\n\r\n" + kWhite +
                      "Sysop ended chat at 12:00\r\n\r\n\r\n"),
            std::string::npos);

  const int started = LocalRowStarting("Sysop started chat at 12:00");
  ASSERT_GT(started, 0);
  EXPECT_EQ(f.Attribute(started, 1), 0x0F);
  // One blank row separates the start line from the chat. The greeting is 38 characters long,
  // which puts the h in column 39 and the o in column 40.
  const int chat_row = started + 2;
  EXPECT_EQ(f.Row(chat_row).substr(0, 40), kGreeting + "ho");
  EXPECT_EQ(f.Attribute(chat_row, 1), 0x0A);
  EXPECT_EQ(f.Attribute(chat_row, 39), 0x0B);  // the caller's h
  EXPECT_EQ(f.Attribute(chat_row, 40), 0x0A);  // the sysop's o
}

// The chat keeps its own line in InputText, so getting "abc" back shows that the partial answer
// "ab" was put aside and restored.
TEST_F(ChatTest, InputAfterTheChatShowsItsPromptAndPartialAnswerAgain) {
  f.caller.Send("ab");
  DoorEvents events(f);
  // The step with the empty action moves the search past the end line, so the last step can match
  // only a prompt sent after the chat.
  events.WhenCallerSees("ab", [&] { StartChatNow(); })
      .WhenCallerSees(kGreeting, [&] { SysopEndsChat(); })
      .WhenCallerSees("Sysop ended chat at ", [] {})
      .WhenCallerSees("Your choice: ", [&] { f.caller.Send("c\r"); });
  terminal::InputLine(f.door, "Your choice: ", 0, 0, 14);

  EXPECT_EQ(f.door.input.InputText, "abc");
  screen.Feed(f.TakeReceived());
  EXPECT_GT(CallerRowStarting("Your choice: abc"), 1);
  EXPECT_EQ(CallerRowStarting("Your choice: ab"), 1);  // the first prompt, before the chat
  EXPECT_GT(LocalRowStarting("Your choice: abc"), 1);
}

TEST_F(ChatTest, CallersEscapeIsAnOrdinaryCharacter) {
  StartChatNow();
  DoorEvents events(f);
  events.WhenCallerSees(kGreeting, [&] { f.caller.Send("\x1bQ"); })
      .WhenCallerSees(kCyan + "Q",
                      [&] {
                        // This has to be checked while the chat runs: InputText holds the chat
                        // line now and the answer once the chat is over.
                        EXPECT_EQ(f.door.input.InputText, kGreeting + "\x1bQ");
                        EXPECT_EQ(f.caller.received.find("Sysop ended chat"), std::string::npos);
                        SysopEndsChat();
                      })
      .WhenCallerSees("Sysop ended chat at ", [&] { f.caller.Send("\r"); });
  terminal::InputLine(f.door, "", 0, 0, 14);
  EXPECT_TRUE(events.all_done());
}

struct WrapCase {
  const char* name;
  std::string typed;            // by the caller after the greeting, ending with a unique last key
  std::string line, next_line;  // the chat line left behind and the line typing goes on in
  std::string chat_text;        // InputText after the last key
};
using electa::testing::PrintTo;  // a case prints as its name

// ChatTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ChatWordWrap : public ChatTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(ChatWordWrap, MovesTheUnfinishedWordOnBothScreens) {
  const WrapCase& c = GetParam();
  StartChatNow();
  DoorEvents events(f);
  events.WhenCallerSees(kGreeting, [&] { f.caller.Send(c.typed); })
      .WhenCallerSees(kCyan + c.typed.back(),
                      [&] {
                        EXPECT_EQ(f.door.input.InputText, c.chat_text);
                        SysopEndsChat();
                      })
      .WhenCallerSees("Sysop ended chat at ", [&] { f.caller.Send("\r"); });
  terminal::InputLine(f.door, "", 0, 0, 14);
  ASSERT_TRUE(events.all_done());

  // Ten characters are enough to find the row. The whole-row comparisons below then also prove
  // that the moved word was erased from the line it left.
  const int row = LocalRowStarting(c.line.substr(0, 10));
  ASSERT_GT(row, 0);
  EXPECT_EQ(f.Row(row), ScreenLine(c.line));
  EXPECT_EQ(f.Row(row + 1), ScreenLine(c.next_line));

  screen.Feed(f.TakeReceived());
  const int caller_row = CallerRowStarting(c.line.substr(0, 10));
  ASSERT_GT(caller_row, 0);
  EXPECT_EQ(screen.Row(caller_row), c.line);
  EXPECT_EQ(screen.Row(caller_row + 1), c.next_line);
}

// Parentheses matter here: with braces, 30 and 'x' would become a string of two characters.
const std::string kThirtyX(30, 'x');
const std::string kSeventyEightY(78, 'y');

INSTANTIATE_TEST_SUITE_P(
    Lines, ChatWordWrap,
    ::testing::Values(
        // The line reaches column 79 with its last space at column 69: columns 69 to 78 go,
        // and the word from column 70 continues at the start of the next line.
        WrapCase{"LastSpaceAtColumn69", kThirtyX + " abcdefghij", kGreeting + kThirtyX,
                 "abcdefghij", "abcdefghij"},
        // What the caller typed is shown again as typed: a macro in it does not act.
        WrapCase{"WrappedWordShownAsTyped", std::string(34, 'x') + " @CLS@j",
                 kGreeting + std::string(34, 'x'), "@CLS@j", "@CLS@j"},
        // A whole line without a space stays, and the chat goes on on the next line.
        WrapCase{"FullLineWithoutSpace", "\r" + kSeventyEightY + "wz", kSeventyEightY, "wz", "wz"}),
    electa::testing::CaseName{});

// The logoff times are minutes of the day, so 765 is 12:45. Whole numbers of this size are exact
// in a float and can be compared with EXPECT_EQ.
struct CreditCase {
  const char* name;
  MachineTime start, end;
  float logoff_before, credited, logoff_after;
};

class ChatCredit : public ChatTest, public ::testing::WithParamInterface<CreditCase> {};

TEST_P(ChatCredit, GivesTheChatsWholeMinutesBack) {
  const CreditCase& c = GetParam();
  f.pc.clock.Set(c.start);
  f.door.caller.LogoffTime = c.logoff_before;
  StartChatNow();
  DoorEvents events(f);
  // A timed step wakes the door at its exact moment, so a chat of 59 seconds does not grow into a
  // full minute.
  events.At(c.end, [&] { SysopEndsChat(); }).WhenCallerSees("Sysop ended chat at ", [&] {
    f.caller.Send("\r");
  });
  terminal::InputLine(f.door, "", 0, 0, 14);
  EXPECT_EQ(f.door.caller.MinutesAdded, c.credited);
  EXPECT_EQ(f.door.caller.LogoffTime, c.logoff_after);
}

INSTANTIATE_TEST_SUITE_P(Chats, ChatCredit,
                         ::testing::Values(CreditCase{"AcrossMidnight", Clock(23, 58, 30),
                                                      Clock(0, 3, 10, 21), 58, 4, 62},
                                           CreditCase{"FiftyNineSeconds", Clock(12, 0, 0),
                                                      Clock(12, 0, 59), 765, 0, 765},
                                           CreditCase{"LogoffStaysAMinuteOfTheDay", Clock(23, 0, 0),
                                                      Clock(23, 2, 0), 1439, 2, 1}),
                         electa::testing::CaseName{});

}  // namespace
}  // namespace electa::testing
