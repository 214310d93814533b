// A sysop's own poll with the built program: a caller votes on it over standard input and
// output, `--results`, `--json` and the bulletin show it, a closed poll takes no vote, and a
// poll file the door cannot use stops the start before the caller sees a byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e/child_process.h"
#include "e2e/door_process.h"
#include "harness/scenario.h"

namespace electa::testing {
namespace {

const char kClubPoll[] =
    "# The club's own question\n"
    "title = Club Poll\n"
    "question = Where shall we meet next month?\n"
    "prompt = Your pick:\n"
    "choice = Caf\xC3\xA9 Corner\n"
    "choice = The \"Park\"\n"
    "choice = Stay home\n";

TEST(OwnPollProcess, ACallerVotesAndResultsJsonAndTheBulletinShowIt) {
  TempFolder folder;
  folder.WriteFile("club.poll", kClubPoll);
  folder.WriteFile("ELECTA.DAT", " 1\r\n 0\r\n 2\r\n");
  DoorSetup setup;
  setup.options = {"--poll=club.poll", "--bulletin=POLL.ANS"};  // from the starting folder
  DoorProcess door(folder.path(), "NODE1", "JOHN DOE", "2", setup);
  door.ballot_prompt = "Your pick: ";
  ASSERT_EQ(door.RunToEnd(30'000), 0) << door.Errors();
  EXPECT_TRUE(door.voted());
  EXPECT_NE(door.received.find("Test BBS Club Poll"), std::string::npos);
  EXPECT_NE(door.received.find("2> THE \"PARK\""), std::string::npos);
  EXPECT_EQ(folder.ReadFile("ELECTA.DAT"), " 1\r\n 1\r\n 2\r\n");
  const std::string bulletin = folder.ReadFile("POLL.ANS");
  EXPECT_NE(bulletin.find("Where shall we meet next month?"), std::string::npos);
  EXPECT_NE(bulletin.find("Caf\x82 Corner"), std::string::npos);  // code page 437
  EXPECT_NE(bulletin.find("Total votes: \x1B[0;1;36m4"), std::string::npos);

  const Finished json =
      RunElecta({"--results", folder.path(), "--poll=club.poll", "--json"}, "", folder.path());
  EXPECT_EQ(json.code, 0);
  EXPECT_EQ(json.err, "");
  folder.WriteFile("results.json", json.out);
  std::string out;
  EXPECT_EQ(Shell("python3 -c '"
                  "import json, sys\n"
                  "d = json.load(sys.stdin)\n"
                  "assert d[\"question\"] == \"Where shall we meet next month?\", d\n"
                  "c = d[\"choices\"]\n"
                  "assert [x[\"name\"] for x in c] == "
                  "[\"Caf\\u00e9 Corner\", \"The \\\"Park\\\"\", \"Stay home\"], c\n"
                  "assert [x[\"count\"] for x in c] == [1, 1, 2], c\n"
                  "assert [x[\"percent\"] for x in c] == [25, 25, 50], c\n"
                  "assert d[\"total\"] == 4 and d[\"voters\"] == 1, d\n"
                  "print(\"ok\")' < " +
                      folder.File("results.json"),
                  out),
            0);
  EXPECT_EQ(out, "ok\n");
  const Finished text =
      RunElecta({"--results", folder.path(), "--poll=club.poll"}, "", folder.path());
  EXPECT_EQ(text.code, 0);
  EXPECT_TRUE(text.out.starts_with("Where shall we meet next month?\n")) << text.out;
  EXPECT_NE(text.out.find("Caf\xC3\xA9 Corner  1  25%"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Stay home    2  50%"), std::string::npos) << text.out;
}

TEST(OwnPollProcess, AClosedPollShowsTheStandingAndTakesNoVote) {
  TempFolder folder;
  folder.WriteFile("club.poll", std::string(kClubPoll) + "closes = 2027-01-01\n");
  folder.WriteFile("ELECTA.DAT", " 1\r\n 0\r\n 2\r\n");
  DoorSetup setup;
  setup.options = {"--poll=club.poll", "--clock=2027-01-01T10:00:00"};
  DoorProcess door(folder.path(), "NODE1", "JOHN DOE", "2", setup);
  door.ballot_prompt = "Your pick: ";
  ASSERT_EQ(door.RunToEnd(30'000), 0) << door.Errors();
  EXPECT_FALSE(door.at_ballot());
  EXPECT_NE(door.received.find("This poll has closed."), std::string::npos);
  EXPECT_NE(door.received.find("Stay home:\x1b[1;36;40m 67%"), std::string::npos);
  EXPECT_EQ(folder.ReadFile("ELECTA.DAT"), " 1\r\n 0\r\n 2\r\n");
}

TEST(OwnPollProcess, APollFileTheDoorCannotUseStopsTheStartWithOneLine) {
  struct Case {
    std::string file;
    std::string line;  // on standard error, after "electa: " and the file's path
  };
  const Case cases[] = {
      {std::string(kClubPoll) + "colour = red\n",
       ":8: unknown key colour (title, question, prompt, choice, closes, art)"},
      {"title = T\nquestion = Q\nprompt = P\nchoice = only one\n",
       ":4: a poll has 2 to 9 choices, this one 1"},
      {std::string(kClubPoll) + "art = missing.ans\n",
       ":8: missing.ans: No such file or directory"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.WriteFile("club.poll", c.file);
    DoorSetup setup;
    setup.options = {"--poll=club.poll"};
    DoorProcess door(folder.path(), "NODE1", "JOHN DOE", "2", setup);
    EXPECT_EQ(door.RunToEnd(30'000), 2);
    EXPECT_EQ(door.received, "") << "the caller saw nothing";
    EXPECT_EQ(door.Errors(), "electa: club.poll" + c.line + "\n");
    EXPECT_FALSE(folder.Exists("electa.usr"));
    // --results refuses it the same way.
    const Finished results = RunElecta({"--results", "--poll=club.poll"}, "", folder.path());
    EXPECT_EQ(results.code, 2);
    EXPECT_EQ(results.out, "");
    EXPECT_EQ(results.err, "electa: club.poll" + c.line + "\n");
  }
}

// A bulletin named, by any case or path, as one of the door's own files would take its place
// (the art, the tally with its votes): the start ends before anything is written.
TEST(OwnPollProcess, ABulletinThatIsAnotherOfTheDoorsFilesStopsTheStart) {
  const struct {
    const char* bulletin;
    const char* what;  // and the file it is
    const char* file;
    bool door_folder;  // named by its path in the door's folder, else as the option gave it
    std::vector<std::string> options;
  } cases[] = {
      {"SNACKS.ANS", "the poll's art", "snacks.ans", false, {"--poll=club.poll"}},
      {"ELECTA.DAT", "the tally", "ELECTA.DAT", true, {}},
      {"sub/../electa.dat", "the tally", "ELECTA.DAT", true, {}},
      {"tally-link", "the tally", "ELECTA.DAT", true, {}},
      {"ELECTA.USR", "the voter list", "electa.usr", true, {}},  // not there yet
      {"Electa.Lck", "the voters' lock", "electa.lck", true, {}},
      {"node1.cfg", "the configuration", "NODE1.CFG", true, {}},
      {"NODE1.sys", "the drop file", "NODE1.SYS", true, {}},
      {"CLUB.POLL", "the poll file", "club.poll", false, {"--poll=club.poll"}},
      {"calls.log", "--log", "calls.log", true, {"--log=calls.log"}},  // made absolute
      {"screen.bin", "--screen-dump", "screen.bin", false, {"--screen-dump=screen.bin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bulletin);
    TempFolder folder;
    folder.WriteFile("club.poll", std::string(kClubPoll) + "art = snacks.ans\n");
    folder.WriteFile("snacks.ans", "\x1b[1;33mSNACKS\r\n");
    folder.WriteFile("ELECTA.DAT", " 3\r\n 1\r\n 0\r\n 0\r\n");
    std::filesystem::create_directory(folder.File("sub"));
    std::filesystem::create_symlink("ELECTA.DAT", folder.File("tally-link"));
    DoorSetup setup;
    setup.options = c.options;
    setup.options.push_back(std::string("--bulletin=") + c.bulletin);
    DoorProcess door(folder.path(), "NODE1", "JOHN DOE", "2", setup);
    EXPECT_EQ(door.RunToEnd(30'000), 2);
    EXPECT_EQ(door.received, "") << "the caller saw nothing";
    const std::string named = c.door_folder ? folder.File(c.file) : c.file;
    EXPECT_EQ(door.Errors(), std::string("electa: --bulletin=") + c.bulletin + ": is " + c.what +
                                 " (" + named + "); the bulletin needs a file of its own\n");
    EXPECT_EQ(folder.ReadFile("ELECTA.DAT"), " 3\r\n 1\r\n 0\r\n 0\r\n");
    EXPECT_EQ(folder.ReadFile("snacks.ans"), "\x1b[1;33mSNACKS\r\n");
    for (const char* made : {"electa.usr", "electa.lck", "calls.log", "screen.bin"})
      EXPECT_FALSE(folder.Exists(made)) << made;
  }
}

// A folder whose tally is another poll's or damaged: a forgotten --poll, a second node set
// up wrongly, a hand edit. Whatever the poll, the tally is never read as this one's or
// written back: the caller is told, standard error and the log name the file, exit code 1.
TEST(OwnPollProcess, ATallyOfAnotherPollStopsTheDoorWithCode1) {
  const struct {
    const char* name;
    bool club;  // run with --poll=club.poll; otherwise the election
    const char* tally;
    const char* why;
  } cases[] = {
      {"club poll, the election's tally", true, " 3\r\n 1\r\n 0\r\n 0\r\n",
       "the tally holds 4 counts, the poll has 3 choices"},
      {"election, a five-choice poll's tally", false, " 3\r\n 1\r\n 0\r\n 0\r\n 7\r\n",
       "the tally holds 5 counts, the poll has 4 choices"},
      {"election, a count that is no number", false, "x y z\r\n 1\r\n 0\r\n 0\r\n",
       "count 1 of the tally, \"x y z\", is no number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.WriteFile("club.poll", kClubPoll);
    folder.WriteFile("ELECTA.DAT", c.tally);
    DoorSetup setup;
    setup.options = {"--log=calls.log"};
    if (c.club) setup.options.push_back("--poll=club.poll");
    DoorProcess door(folder.path(), "NODE1", "JOHN DOE", "2", setup);
    EXPECT_EQ(door.RunToEnd(30'000), 1);
    EXPECT_NE(door.received.find("Sorry, the poll cannot be shown now."), std::string::npos);
    const std::string said =
        "poll not shown: " + folder.path() + "/ELECTA.DAT: " + c.why + "; it is left as it is";
    // With --log, the log alone holds it: the call was under way.
    EXPECT_NE(folder.ReadFile("calls.log").find("electa: " + said + "\n"), std::string::npos)
        << folder.ReadFile("calls.log");
    EXPECT_EQ(door.Errors(), "");
    EXPECT_EQ(folder.ReadFile("ELECTA.DAT"), c.tally);
    EXPECT_FALSE(folder.Exists("electa.usr"));
    std::vector<std::string> results = {"--results"};
    if (c.club) results.push_back("--poll=club.poll");
    const Finished f = RunElecta(results, "", folder.path());
    EXPECT_EQ(f.code, 1);
    EXPECT_EQ(f.out, "");
    EXPECT_EQ(f.err,
              "electa: --results: ./ELECTA.DAT: " + std::string(c.why) + "; it is left as it is\n");
  }
}

// Another node's set-up put a five-count tally in place while this caller was at the
// ballot: the vote is not stored, nothing changes, and the exit code is the start's.
TEST(OwnPollProcess, ATallyOfAnotherPollFoundAtTheVoteStopsTheDoorWithCode1) {
  TempFolder folder;
  folder.WriteFile("ELECTA.DAT", " 3\r\n 1\r\n 0\r\n 0\r\n");
  DoorProcess door(folder.path(), "NODE1", "JOHN DOE", "2");
  door.hold_vote = true;
  while (!door.at_ballot() && door.Serve(100)) {
  }
  ASSERT_TRUE(door.at_ballot());
  const char kOther[] = " 3\r\n 1\r\n 0\r\n 0\r\n 7\r\n";
  folder.WriteFile("ELECTA.DAT", kOther);
  door.Vote();
  EXPECT_EQ(door.RunToEnd(30'000), 1);
  EXPECT_NE(door.received.find("Sorry, your vote could not be stored."), std::string::npos);
  EXPECT_NE(door.Errors().find("electa: vote not stored: " + folder.path() +
                               "/ELECTA.DAT: the tally holds 5 counts, the poll has 4 choices"),
            std::string::npos)
      << door.Errors();
  EXPECT_EQ(folder.ReadFile("ELECTA.DAT"), kOther);
  EXPECT_EQ(folder.ReadFile("electa.usr"), "");
}

}  // namespace
}  // namespace electa::testing
