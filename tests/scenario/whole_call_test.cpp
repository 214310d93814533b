// Whole calls: the door started as a board starts it, from its configuration file and a
// DOOR.SYS for an ANSI caller on COM1, to its end with the files written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness/caller_terminal.h"
#include "harness/drop_file_fixtures.h"
#include "harness/scenario.h"
#include "poll/program.h"

namespace electa::testing {
namespace {

// Plays complete calls through the door program and checks what the caller received, the sysop's
// screen, the exit code and the files left behind. SetUp supplies just the configuration and the
// drop file, so a test that writes no tally or voter list shows how the door begins a new poll.
// Each test queues its files and caller steps first and then calls Run, which plays the call to
// its end.
const char kConfig[] = "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n";

void RunTheDoor(platform::Machine& machine) {
  poll::RunDoorProgram(machine, "ELECTA.CFG");
}

class WholeCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.WriteFile("ELECTA.CFG", kConfig);
    s_.WriteFile("DOOR.SYS", DoorSysFor("JOHN DOE"));
  }
  Scenario s_;
};

TEST_F(WholeCallTest, AFirstTimeVoterCastsOneVoteAndReturnsToTheBoard) {
  s_.WhenCallerSees("ANY KEY").After(2).CallerSends(" ");
  s_.WhenCallerSees("Enter candidates number: ").CallerSends("2\r");
  const ScenarioResult r = s_.Run(RunTheDoor);

  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  // With no tally on disk the counts start at zero, and the answer 2 raises the second of the four
  // lines to 1.
  EXPECT_EQ(s_.ReadFile("electa.dat"), " 0\r\n 1\r\n 0\r\n 0\r\n");
  EXPECT_EQ(s_.ReadFile("electa.usr"), "JOHN DOE\r\n");

  // What the caller received, in order.
  const std::string& got = r.caller_received;
  const size_t title = got.find("Test BBS President Election Poll");
  const size_t results = got.find("VOSK:");
  const size_t ballot = got.find("Cast your vote for one of the following candidates:");
  const size_t thanks = got.find("Thanks you for your vote!");
  const size_t updated = got.find("The results will be updated each log-on!");
  const size_t closing = got.find("Closing Door ");
  // find gives npos, the largest size_t, for a text that is not there, so one absent from the
  // middle of the chain fails against its successor. The title is asserted first because it begins
  // the chain.
  ASSERT_NE(title, std::string::npos);
  EXPECT_EQ(got[0], '\f');  // the screen cleared first
  EXPECT_LT(title, results);
  EXPECT_LT(results, ballot);
  EXPECT_LT(ballot, thanks);
  EXPECT_LT(thanks, updated);
  EXPECT_LT(updated, closing);
  EXPECT_NE(got.find("\x1b[1;33;40mEnter candidates number: "), std::string::npos);
  EXPECT_NE(got.find("Returning you to "), std::string::npos);

  // The caller's terminal ends showing the goodbye.
  CallerTerminal screen;
  // Replaying the whole stream shows what is left on the caller's screen, where a search in the
  // raw bytes would also find text that had since been cleared.
  screen.Feed(got);
  bool goodbye = false;
  for (int row = 1; row <= 25; ++row) {
    if (screen.Row(row).find("Closing Door . . . Click!") != std::string::npos) goodbye = true;
  }
  EXPECT_TRUE(goodbye);

  // The sysop's status line names the caller and the rate.
  EXPECT_NE(ScreenRow(r.screen_cells, 24).find("(2400) JOHN DOE"), std::string::npos);
  EXPECT_NE(ScreenRow(r.screen_cells, 25).find("ELECTA.EXE 1.0"), std::string::npos);

  // The drop file comes back with the caller's time and flags.
  const std::string drop = s_.ReadFile("DOOR.SYS");
  // The nine lines ahead of the caller's name, compared byte for byte, including the spaces around
  // the numbers.
  EXPECT_EQ(drop.substr(0, drop.find("JOHN DOE")),
            "COM1:\r\n 2400 \r\n 8 \r\n 1 \r\nN\r\nY\r\nN\r\nY\r\nN\r\n");
}

TEST_F(WholeCallTest, ASecondCallOfTheSameCallerShowsTheStandingAndNoBallot) {
  s_.WriteFile("ELECTA.USR", "JOHN DOE\r\n");
  s_.WriteFile("ELECTA.DAT", " 3\r\n 1\r\n 0\r\n 0\r\n");
  s_.WhenCallerSees("ANY KEY").CallerSends("x");
  const ScenarioResult r = s_.Run(RunTheDoor);

  EXPECT_EQ(r.exit_code, 0);
  const std::string& got = r.caller_received;
  // Three votes of four make 75% and one of four 25%. The colour sequences between label and
  // figure are part of the match.
  EXPECT_NE(got.find("VOSK:\x1b[1;36;40m 75%\x1b[1;37;40m  Marrick:\x1b[1;36;40m 25%"),
            std::string::npos);
  EXPECT_NE(got.find("Total Votes:\x1b[1;36;40m 4"), std::string::npos);
  EXPECT_EQ(got.find("Cast your vote"), std::string::npos);
  EXPECT_NE(got.find("The results will be updated each log-on!"), std::string::npos);
  EXPECT_EQ(s_.ReadFile("ELECTA.DAT"), " 3\r\n 1\r\n 0\r\n 0\r\n");
  EXPECT_EQ(s_.ReadFile("ELECTA.USR"), "JOHN DOE\r\n");
}

// The poll needs four counts. With three the door shows no standing, asks for no key and ends with
// exit code 1, leaving the short tally as it was and starting no voter list.
TEST_F(WholeCallTest, ATallyOfThreeLinesClosesTheDoorWithNoVote) {
  s_.WriteFile("ELECTA.DAT", " 3\r\n 1\r\n 0\r\n");
  const ScenarioResult r = s_.Run(RunTheDoor);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.caller_received.find("VOSK:"), std::string::npos);
  EXPECT_NE(r.caller_received.find("Closing Door "), std::string::npos);
  EXPECT_EQ(s_.ReadFile("ELECTA.DAT"), " 3\r\n 1\r\n 0\r\n");
  // Both spellings are tried, as the door may create the list under either on a host that tells
  // case apart.
  EXPECT_FALSE(s_.FileExists("ELECTA.USR") || s_.FileExists("electa.usr"));
}

TEST_F(WholeCallTest, AFailedTallyWriteKeepsTheOldTallyAndEndsTheDoorInOrder) {
  s_.WriteFile("ELECTA.DAT", " 3\r\n 1\r\n 0\r\n 0\r\n");
  // Has to follow WriteFile, which creates the file whose mode is changed.
  chmod((s_.folder() + "/ELECTA.DAT").c_str(), 0444);  // the sysop closed the poll
  s_.WhenCallerSees("ANY KEY").CallerSends(" ");
  s_.WhenCallerSees("Enter candidates number: ").CallerSends("1\r");
  const ScenarioResult r = s_.Run(RunTheDoor);
  // A vote that cannot be stored is still an orderly end, unlike the short tally above, which
  // gives 1.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(s_.ReadFile("ELECTA.DAT"), " 3\r\n 1\r\n 0\r\n 0\r\n");
  EXPECT_NE(r.caller_received.find("Closing Door "), std::string::npos);
  // The caller is told, never thanked, and the poll's closing words are not said.
  EXPECT_NE(r.caller_received.find("\x1b[1;31;40mSorry, your vote could not be stored. Please "
                                   "tell the sysop.\r\n"),
            std::string::npos);
  EXPECT_EQ(r.caller_received.find("Thanks you"), std::string::npos);
  EXPECT_EQ(r.caller_received.find("The results will be updated"), std::string::npos);
  EXPECT_NE(s_.ReadFile("DOOR.SYS").find("JOHN DOE"), std::string::npos);  // written back
}

}  // namespace
}  // namespace electa::testing
