// The sysop's exit to DOS (F5) in a running door: the screen file, the port left alone
// while the command processor runs, and the call going on (or ending) afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "door/close_door.h"
#include "harness/case_name.h"
#include "harness/poll_texts.h"
#include "harness/scenario.h"
#include "platform/machine.h"
#include "scenario/door_session.h"
#include "terminal/input_line.h"

namespace electa::testing {
namespace {

constexpr uint8_t kF5 = 63;
constexpr uint32_t kColourScreen = 0xB8000;
const std::string kShellScreen(4000, 'Z');  // what the sysop's session leaves on the screen

class SysopShellTest : public ::testing::Test {
 protected:
  // A ballot that the sysop leaves for DOS; `during_shell` runs while the shell does.
  ScenarioResult RunBallot(std::function<void()> during_shell) {
    s.pc.shell.while_running = [this, during_shell] {
      file_during_shell = s.ReadFile("QW40.BSV");
      screen_during_shell = ScreenCells(*s.pc.machine);
      suspended_during_shell = session->Port().suspended;
      s.pc.machine->memory().WriteBytes(kColourScreen, kShellScreen);
      s.caller.Send("1");  // typed while the sysop is away
      if (during_shell) during_shell();
    };
    s.WhenCallerSees(poll::kBallotPrompt).SysopPresses(0, kF5);
    s.WhenCallerSees("Thank you for waiting!").CallerSends("\r");
    return s.Run([this](platform::Machine& m) {
      DoorSession d(m);
      session = &d;
      d.door.startup.AllowedKeys = "1234";
      d.door.caller.LogoffTime = logoff_time;
      terminal::InputLine(d.door, poll::kBallotPrompt, 0, 1, 14);
      answer = d.door.input.InputText;
      door::CloseDoor(d.door);
    });
  }

  Scenario s;
  DoorSession* session = nullptr;
  std::string file_during_shell, screen_during_shell, answer;
  uint8_t suspended_during_shell = 0;
  float logoff_time = 12 * 60 + 45;
};

TEST_F(SysopShellTest, ScreenIsSavedWhileTheShellRunsAndPutBackAfterIt) {
  const ScenarioResult r = RunBallot(nullptr);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(s.pc.shell.commands, std::vector<std::string>{""});  // interactive

  ASSERT_EQ(file_during_shell.size(), 4007u);
  EXPECT_EQ(file_during_shell.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));
  EXPECT_EQ(file_during_shell.substr(7), screen_during_shell);
  EXPECT_TRUE(ScreenContains(screen_during_shell, "Sysop has exited to DOS, please wait..."));
  EXPECT_EQ(suspended_during_shell, 1);
  EXPECT_FALSE(s.FileExists("QW40.BSV"));

  // The screen as the sysop left it for DOS, with the door's later lines below.
  EXPECT_FALSE(ScreenContains(r.screen_cells, "ZZZZ"));
  EXPECT_EQ(ScreenRow(r.screen_cells, 1).substr(0, std::strlen(poll::kBallotPrompt)),
            poll::kBallotPrompt);
  EXPECT_NE(ScreenRow(r.screen_cells, 25).find("ELECTA.EXE 1.0"), std::string::npos);
  // The port is served again: the key typed during the shell is the answer.
  EXPECT_EQ(answer, "1");
  const size_t back = r.caller_received.find("Thank you for waiting!");
  ASSERT_NE(back, std::string::npos);
  EXPECT_LT(r.caller_received.find("Sysop has exited to DOS, please wait..."), back);
}

struct ScreenFileTrouble {
  const char* name;
  std::function<void(Scenario&)> before;  // before the sysop leaves
  std::function<void(Scenario&)> during;  // while the shell runs
};
using electa::testing::PrintTo;  // a case prints as its name

class ScreenFileTroubles : public SysopShellTest,
                           public ::testing::WithParamInterface<ScreenFileTrouble> {};

// Whatever becomes of the file, the sysop gets the shell, the screen comes back and the
// call goes on.
TEST_P(ScreenFileTroubles, StillGiveTheShellAndTheScreenBack) {
  const ScreenFileTrouble& c = GetParam();
  if (c.before) c.before(s);
  const ScenarioResult r = RunBallot([this, &c] {
    if (c.during) c.during(s);
  });
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(s.pc.shell.commands.size(), 1u);
  EXPECT_EQ(answer, "1");
  EXPECT_FALSE(ScreenContains(r.screen_cells, "ZZZZ"));
  EXPECT_EQ(ScreenRow(r.screen_cells, 1).substr(0, std::strlen(poll::kBallotPrompt)),
            poll::kBallotPrompt);
  EXPECT_NE(r.caller_received.find("Thank you for waiting!"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ScreenFileTroubles,
    ::testing::Values(
        ScreenFileTrouble{
            "CannotBeWritten",
            [](Scenario& sc) { std::filesystem::create_directory(sc.folder() + "/QW40.BSV"); },
            nullptr},
        ScreenFileTrouble{"RemovedDuringTheShell", nullptr,
                          [](Scenario& sc) { std::filesystem::remove(sc.folder() + "/QW40.BSV"); }},
        ScreenFileTrouble{"CutShortDuringTheShell", nullptr,
                          [](Scenario& sc) {
                            sc.WriteFile("QW40.BSV", sc.ReadFile("QW40.BSV").substr(0, 100));
                          }}),
    electa::testing::CaseName{});

TEST_F(SysopShellTest, ShellSpanningTheLogoffMinuteEndsTheCallAsTimeUp) {
  logoff_time = 12 * 60 + 3;
  Scenario& sc = s;
  const ScenarioResult r = RunBallot([&sc] { sc.pc.clock.AdvanceSeconds(10 * 60); });
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(answer.empty()) << "the ballot should not have been answered";
  const std::string& seen = r.caller_received;
  const size_t time_up = seen.find("Sorry, but your time is up!");
  ASSERT_NE(time_up, std::string::npos);
  EXPECT_NE(seen.find("Closing Door ", time_up), std::string::npos);
  EXPECT_FALSE(s.FileExists("QW40.BSV"));
}

}  // namespace
}  // namespace electa::testing
