// A sysop's own poll, read from a poll file: the ballot, the tally, the bulletin, a closed
// poll and a tally that belongs to some other poll, each through a whole call.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/drop_file_fixtures.h"
#include "harness/scenario.h"
#include "host/poll_file.h"
#include "poll/bulletin.h"
#include "poll/program.h"

namespace electa::testing {
namespace {

// Two of these lines are tied to other parts of the tests: the first names the drop file that
// SetUp writes, and "Test BBS" is the board name expected in the title and in every BulletinText
// call. Change them together.
const char kConfig[] = "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n";
const char kBulletin[] = "POLL.ANS";

// The club's poll, three choices; the scenario's clock stands at 2026-12-20.
const char kClubPoll[] =
    "title = Club Poll\n"
    "question = Where shall we meet next month?\n"
    "prompt = Your pick:\n"
    "choice = Caf\xC3\xA9 Corner\n"
    "choice = The Park\n"
    "choice = Stay home\n";

// Each test lays out the tally, the voters and the bulletin it wants, scripts the caller, and only
// then starts the call, because the call plays that script from start to end. The poll is a member
// since the setup holds only a pointer to it, and the tests compare its texts with what the caller
// received after the call is over.
class OwnPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.WriteFile("ELECTA.CFG", kConfig);
    s_.WriteFile("DOOR.SYS", DoorSysFor("JOHN DOE"));
  }
  // Puts the text through the real poll file reader, so a test can add settings by appending lines
  // to kClubPoll, which ends in a line break for that purpose.
  ScenarioResult Run(const std::string& poll_file) {
    s_.WriteFile("club.poll", poll_file);
    host::Result<poll::Poll> read = host::ReadPollFile(s_.folder() + "/club.poll");
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. On a failed read the call still runs, with poll_ as it was.
    EXPECT_TRUE(read.ok()) << read.message();
    if (read.ok()) poll_ = std::move(*read);
    poll::PollSetup setup;
    setup.poll = &poll_;
    setup.bulletin = kBulletin;
    return s_.Run([&](platform::Machine& m) { poll::RunDoorProgram(m, "ELECTA.CFG", {}, setup); });
  }
  Scenario s_;
  poll::Poll poll_;
};

TEST_F(OwnPollTest, ACallerVotesOnThePollsOwnQuestionAndTheBulletinFollows) {
  // Four votes, 1 2 1, so the title screen shows 25%, 50% and 25%. The vote for choice 3 makes it
  // 1 2 2, and the bulletin then shows 2 of 5, 40%.
  s_.WriteFile("ELECTA.DAT", " 1\r\n 2\r\n 1\r\n");
  s_.WhenCallerSees("ANY KEY").CallerSends(" ");
  s_.WhenCallerSees("Your pick: ").CallerSends("4");  // not a key of this ballot
  s_.After(1).CallerSends("3\r");
  const ScenarioResult r = Run(kClubPoll);

  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(s_.ReadFile("ELECTA.DAT"), " 1\r\n 2\r\n 2\r\n");
  EXPECT_EQ(s_.ReadFile("electa.usr"), "JOHN DOE\r\n");
  const std::string& got = r.caller_received;
  EXPECT_NE(got.find("Test BBS" + poll_.title_after_board_name), std::string::npos);
  // The poll file's UTF-8 C3 A9 must reach the caller as the single CP437 byte 82h. The total is
  // still 4, as this standing is sent before the vote.
  EXPECT_NE(got.find("Caf\x82 Corner:\x1b[1;36;40m 25%\x1b[1;37;40m  The Park:\x1b[1;36;40m 50%"
                     "\x1b[1;37;40m  Stay home:\x1b[1;36;40m 25%\x1b[1;37;40m  Total Votes:"
                     "\x1b[1;36;40m 4"),
            std::string::npos);
  EXPECT_NE(got.find(poll_.question), std::string::npos);
  for (const poll::Choice& c : poll_.choices)
    EXPECT_NE(got.find(std::string(1, c.key) + "> " + c.ballot_name), std::string::npos);
  EXPECT_NE(got.find("3> STAY HOME"), std::string::npos);
  // A key outside the ballot is not even echoed: the prompt is never followed by the 4.
  EXPECT_EQ(got.find("Your pick: 4"), std::string::npos);
  EXPECT_NE(got.find(poll_.thanks), std::string::npos);
  // The club's poll file sets no thanks of its own, so the reader must have filled in the default.
  EXPECT_EQ(poll_.thanks, poll::kPollFileThanks);

  // The bulletin holds the standing after the vote: written at start-up (it was missing)
  // and again after the vote.
  const std::string bulletin = s_.ReadFile(kBulletin);
  EXPECT_EQ(bulletin, poll::BulletinText(poll_, "Test BBS", {1, 2, 2}, false));
  EXPECT_NE(bulletin.find(poll_.question), std::string::npos);
  EXPECT_NE(bulletin.find("Stay home    \x1B[0;1;36m2   40%"), std::string::npos);
  EXPECT_NE(bulletin.find("Total votes: \x1B[0;1;36m5"), std::string::npos);
}

// The voter is already listed, so no ballot is shown and nothing is stored. Start-up alone must
// leave an existing bulletin untouched.
TEST_F(OwnPollTest, ABulletinThatIsThereIsRewrittenOnlyByAVote) {
  s_.WriteFile("ELECTA.USR", "JOHN DOE\r\n");
  s_.WriteFile(kBulletin, "the sysop's own");
  s_.WhenCallerSees("ANY KEY").CallerSends(" ");
  const ScenarioResult r = Run(kClubPoll);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(s_.ReadFile(kBulletin), "the sysop's own");
  EXPECT_EQ(r.caller_received.find(poll_.question), std::string::npos);  // had voted
}

// The door's own poll keeps a bulletin too; an existing one is replaced with its mode kept.
TEST_F(OwnPollTest, TheElectionsBulletinIsReplacedKeepingItsMode) {
  s_.WriteFile("ELECTA.DAT", " 3\r\n 1\r\n 0\r\n 0\r\n");
  s_.WriteFile(kBulletin, "old standing");
  // An unusual mode, so that a replacement made with ordinary default permissions would show up in
  // the check below.
  chmod((s_.folder() + "/" + kBulletin).c_str(), 0604);
  s_.WhenCallerSees("ANY KEY").CallerSends(" ");
  s_.WhenCallerSees(poll::kBallotPrompt).CallerSends("4\r");
  // No poll is set here, which selects the door's own election; the fixture's Run would put the
  // club's poll in its place.
  poll::PollSetup setup;
  setup.bulletin = kBulletin;
  const ScenarioResult r =
      s_.Run([&](platform::Machine& m) { poll::RunDoorProgram(m, "ELECTA.CFG", {}, setup); });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(s_.ReadFile(kBulletin),
            poll::BulletinText(poll::DefaultPoll(), "Test BBS", {3, 1, 0, 1}, false));
  struct stat st {};
  ASSERT_EQ(stat((s_.folder() + "/" + kBulletin).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  std::vector<std::string> entries;  // no scratch file left beside it
  for (const auto& entry : std::filesystem::directory_iterator(s_.folder()))
    entries.push_back(entry.path().filename());
  // Directory iteration has no fixed order. After sorting by byte value capitals come before small
  // letters, so electa.usr, which the door itself created, stands last.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"DOOR.SYS", "ELECTA.CFG", "ELECTA.DAT", "POLL.ANS",
                                               poll::kVotersLockFile, "electa.usr"}));
}

TEST_F(OwnPollTest, ABulletinThatCannotBeWrittenIsToldAndTheVoteStands) {
  s_.WriteFile(kBulletin, "read-only");
  // Only the bulletin is closed to writing; the folder stays open, so the tally and the voter list
  // can still be created.
  chmod((s_.folder() + "/" + kBulletin).c_str(), 0444);
  s_.WhenCallerSees("ANY KEY").CallerSends(" ");
  s_.WhenCallerSees("Your pick: ").CallerSends("2\r");
  const ScenarioResult r = Run(kClubPoll);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(s_.ReadFile("electa.dat"), " 0\r\n 1\r\n 0\r\n");
  EXPECT_NE(r.caller_received.find(poll_.thanks), std::string::npos);
  EXPECT_EQ(s_.ReadFile(kBulletin), "read-only");
  // Exactly one notice: start-up does not try to rewrite a bulletin that exists, so only the
  // vote's attempt is reported.
  EXPECT_EQ(s_.pc.notices.lines, std::vector<std::string>{"bulletin not written: " + s_.folder() +
                                                          "/" + kBulletin + ": Permission denied"});
}

TEST_F(OwnPollTest, AClosedPollShowsTheStandingWithoutABallot) {
  s_.WriteFile("ELECTA.DAT", " 1\r\n 0\r\n 3\r\n");
  s_.WhenCallerSees("ANY KEY").CallerSends(" ");
  // The closing date is the scenario's own today, so this pins the boundary: a poll is already
  // closed on the day it names.
  const ScenarioResult r = Run(std::string(kClubPoll) + "closes = 2026-12-20\n");
  EXPECT_EQ(r.exit_code, 0);
  const std::string& got = r.caller_received;
  EXPECT_NE(got.find("Stay home:\x1b[1;36;40m 75%"), std::string::npos);
  EXPECT_NE(got.find(poll::kClosedLine), std::string::npos);
  // The closed line has to come before the key prompt, so that the caller reads it before moving
  // on. The check above it makes sure there is a position to compare.
  EXPECT_LT(got.find(poll::kClosedLine), got.find("ANY KEY"));
  EXPECT_EQ(got.find(poll_.question), std::string::npos);
  EXPECT_EQ(got.find(poll_.ballot_prompt), std::string::npos);
  EXPECT_NE(got.find("Closing Door "), std::string::npos);
  EXPECT_EQ(s_.ReadFile("ELECTA.DAT"), " 1\r\n 0\r\n 3\r\n");
  EXPECT_FALSE(s_.FileExists("electa.usr"));
  // With no bulletin there beforehand, start-up writes one even for a closed poll, and the last
  // argument asks for the closed form of the text.
  EXPECT_EQ(s_.ReadFile(kBulletin), poll::BulletinText(poll_, "Test BBS", {1, 0, 3}, true));
  EXPECT_NE(s_.ReadFile(kBulletin).find(poll::kClosedLine), std::string::npos);
}

// A tally with too many counts and one with too few are both refused. The caller gets an apology
// instead of a standing, the sysop gets the reason, and no file is changed or created, not even
// the missing bulletin.
TEST_F(OwnPollTest, ATallyOfAnotherPollIsNeverReadAsThisOne) {
  struct Case {
    const char* tally;
    const char* why;
  };
  const Case cases[] = {
      {" 3\r\n 1\r\n 0\r\n 0\r\n", "the tally holds 4 counts, the poll has 3 choices"},
      {" 3\r\n 1\r\n", "the tally holds 2 counts, the poll has 3 choices"},
  };
  for (const Case& c : cases) {
    // A fresh scenario for each case keeps files, notices and script from carrying over, which is
    // why the configuration and drop file are written again.
    Scenario s;
    s.WriteFile("ELECTA.CFG", kConfig);
    s.WriteFile("DOOR.SYS", DoorSysFor("JOHN DOE"));
    s.WriteFile("ELECTA.DAT", c.tally);
    s.WriteFile("club.poll", kClubPoll);
    host::Result<poll::Poll> read = host::ReadPollFile(s.folder() + "/club.poll");
    ASSERT_TRUE(read.ok()) << read.message();
    poll_ = std::move(*read);
    poll::PollSetup setup;
    setup.poll = &poll_;
    setup.bulletin = kBulletin;
    const ScenarioResult r =
        s.Run([&](platform::Machine& m) { poll::RunDoorProgram(m, "ELECTA.CFG", {}, setup); });
    EXPECT_EQ(r.exit_code, 1) << c.tally;
    EXPECT_NE(r.caller_received.find("Sorry, the poll cannot be shown now. Please tell the sysop."),
              std::string::npos);
    EXPECT_EQ(r.caller_received.find("Total Votes"), std::string::npos);
    EXPECT_NE(r.caller_received.find("Closing Door "), std::string::npos);
    // Fatal, because the next check indexes the first line.
    ASSERT_EQ(s.pc.notices.lines.size(), 1u);
    EXPECT_EQ(s.pc.notices.lines[0],
              "poll not shown: " + s.folder() + "/ELECTA.DAT: " + c.why + "; it is left as it is");
    EXPECT_EQ(s.ReadFile("ELECTA.DAT"), c.tally);
    EXPECT_FALSE(s.FileExists("electa.usr"));
    EXPECT_FALSE(s.FileExists(kBulletin));
  }
}

// Read as a fourth count, the blank line would make this tally one of another poll and stop the
// call. The vote also rewrites the file without it.
TEST_F(OwnPollTest, ABlankLineAtTheTallysEndIsNoCount) {
  s_.WriteFile("ELECTA.DAT", " 1\r\n 2\r\n 1\r\n\r\n");
  s_.WhenCallerSees("ANY KEY").CallerSends(" ");
  s_.WhenCallerSees("Your pick: ").CallerSends("1\r");
  const ScenarioResult r = Run(kClubPoll);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(s_.ReadFile("ELECTA.DAT"), " 2\r\n 2\r\n 1\r\n");
}

TEST_F(OwnPollTest, ThePollsArtStandsInPlaceOfTheDoorsForAnAnsiCaller) {
  // The art ends at the 1Ah end-of-file mark; the SAUCE record after it must not reach the caller.
  s_.WriteFile("club.ans",
               "\x1B[1;32mCLUB ART ROW 1\r\nCLUB ART ROW 2\r\n\x1A"
               "SAUCE00");
  s_.WriteFile("ELECTA.USR", "JOHN DOE\r\n");
  s_.WhenCallerSees("ANY KEY").CallerSends(" ");
  const ScenarioResult r = Run(std::string(kClubPoll) + "art = club.ans\n");
  EXPECT_NE(r.caller_received.find("\x1B[1;32mCLUB ART ROW 1\r\nCLUB ART ROW 2\r\n"),
            std::string::npos);
  EXPECT_EQ(r.caller_received.find("SAUCE"), std::string::npos);
  EXPECT_EQ(r.caller_received.find("ELECTA.EXE  Version"), std::string::npos);
}

TEST_F(OwnPollTest, ACallerWithoutAnsiGetsNoneOfThePollsArt) {
  std::string door_sys = DoorSysFor("JOHN DOE");
  // Turns the drop file's graphics field from GR to NG; 6 is the length of the matched text with
  // both line breaks. Should the field be absent, replace throws and the test fails instead of
  // running with an ANSI caller.
  door_sys.replace(door_sys.find("\r\nGR\r\n"), 6, "\r\nNG\r\n");
  s_.WriteFile("DOOR.SYS", door_sys);
  s_.WriteFile("club.ans", "\x1B[1;32mCLUB ART ROW 1\r\n");
  s_.WriteFile("ELECTA.USR", "JOHN DOE\r\n");
  s_.WhenCallerSees("ANY KEY").CallerSends(" ");
  const ScenarioResult r = Run(std::string(kClubPoll) + "art = club.ans\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.caller_received.find("CLUB ART"), std::string::npos);
  EXPECT_EQ(r.caller_received.find("ELECTA.EXE  Version"), std::string::npos);
  // Without ANSI the label and the number stand side by side, with no colour sequence between
  // them. No tally was written, so the total is 0.
  EXPECT_NE(r.caller_received.find("Total Votes: 0"), std::string::npos);
}

}  // namespace
}  // namespace electa::testing
