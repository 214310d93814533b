// The poll on a network of boards, through a whole call: the title screen's standing is this
// board's counts with the other boards' added, the network's line stands where the blank line
// was, the bulletin shows the same, and this board's count goes out once the vote is stored,
// never before it and never in place of it.
#include "poll/network_part.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/drop_file_fixtures.h"
#include "harness/scenario.h"
#include "poll/bulletin.h"
#include "poll/program.h"
#include "poll/title_art.h"

namespace electa::testing {
namespace {

const char kConfig[] = "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n";
const char kLine[] = "Network: 3 of 3 boards counted, the oldest count is 5 minutes old";

class NetworkPartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.WriteFile("ELECTA.CFG", kConfig);
    s_.WriteFile("DOOR.SYS", DoorSysFor("JOHN DOE"));
    s_.WriteFile("ELECTA.DAT", " 3\r\n 1\r\n 0\r\n 0\r\n");
    part_.others = {2, 0, 0, 1};
    part_.standing_line = kLine;
    part_.vote_stored = [this] {
      tally_when_sent_.push_back(s_.ReadFile("ELECTA.DAT"));
      return unsent_;
    };
  }
  ScenarioResult Run() {
    poll::PollSetup setup;
    setup.bulletin = "POLL.ANS";
    setup.network = &part_;
    return s_.Run([&](platform::Machine& m) { poll::RunDoorProgram(m, "ELECTA.CFG", {}, setup); });
  }
  Scenario s_;
  poll::NetworkPart part_;
  std::vector<std::string> tally_when_sent_;
  std::string unsent_;
};

TEST_F(NetworkPartTest, TheStandingIsTheNetworksAndTheCountGoesOutAfterTheVoteIsStored) {
  s_.WhenCallerSees("ANY KEY").CallerSends(" ");
  s_.WhenCallerSees(poll::kBallotPrompt).CallerSends("3\r");
  const ScenarioResult r = Run();
  EXPECT_EQ(r.exit_code, 0);
  const std::string& got = r.caller_received;
  // 3 1 0 0 here, 2 0 0 1 elsewhere: 5 1 0 1 of 7.
  EXPECT_NE(got.find("VOSK:\x1b[1;36;40m 71%\x1b[1;37;40m  Marrick:\x1b[1;36;40m 14%"
                     "\x1b[1;37;40m  Delma:\x1b[1;36;40m 0%\x1b[1;37;40m  Undecided:"
                     "\x1b[1;36;40m 14%\x1b[1;37;40m  Total Votes:\x1b[1;36;40m 7"),
            std::string::npos);
  // Centred in the blank line's place, just below the lower rule: the screen keeps its rows.
  // It starts at column (80 - length) / 2, counted from 1.
  const std::string centred = std::string((80 - std::string(kLine).size()) / 2 - 1, ' ') + kLine;
  EXPECT_NE(got.find(poll::LowerRule() + "\r\n\x1b[1;36;40m" + centred + "\r\n"),
            std::string::npos);
  EXPECT_EQ(tally_when_sent_, std::vector<std::string>{" 3\r\n 1\r\n 1\r\n 0\r\n"});
  EXPECT_EQ(s_.ReadFile("POLL.ANS"),
            poll::BulletinText(poll::DefaultPoll(), "Test BBS", {5, 1, 1, 1}, false, kLine));
  EXPECT_TRUE(s_.pc.notices.lines.empty());
}

TEST_F(NetworkPartTest, ACountNotSentIsOneLineAndTheVoteStands) {
  unsent_ = "/bbs/ftn/out: the outbound is not there";
  s_.WhenCallerSees("ANY KEY").CallerSends(" ");
  s_.WhenCallerSees(poll::kBallotPrompt).CallerSends("1\r");
  const ScenarioResult r = Run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.caller_received.find(poll::kThanks), std::string::npos);
  EXPECT_EQ(s_.ReadFile("ELECTA.DAT"), " 4\r\n 1\r\n 0\r\n 0\r\n");
  EXPECT_EQ(
      s_.pc.notices.lines,
      std::vector<std::string>{"network count not sent: /bbs/ftn/out: the outbound is not there"});
}

TEST_F(NetworkPartTest, ACallerWhoHadVotedSendsNothing) {
  s_.WriteFile("electa.usr", "JOHN DOE\r\n");
  s_.WhenCallerSees("ANY KEY").CallerSends(" ");
  const ScenarioResult r = Run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(tally_when_sent_.empty());
  // The bulletin is made anew at every start: the other boards' counts move it too.
  EXPECT_EQ(s_.ReadFile("POLL.ANS"),
            poll::BulletinText(poll::DefaultPoll(), "Test BBS", {5, 1, 0, 1}, false, kLine));
}

}  // namespace
}  // namespace electa::testing
