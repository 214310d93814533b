// The voter list and the tally: reading them as the door always did, and storing a vote so
// that nothing is lost when nodes vote at once or a write fails.
#include "poll/poll_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness/fakes.h"
#include "harness/scenario.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "terminal/door.h"

namespace electa::testing {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A door on a fresh PC whose working folder is `folder`.
struct PollDoor {
  explicit PollDoor(const std::string& folder) {
    platform::MachineConfig config;
    config.working_folder = folder;
    pc.Build(config);
    rt = std::make_unique<runtime::Runtime>(*pc.machine, "");
    door = std::make_unique<terminal::Door>(*pc.machine, *rt);
    door->caller.PortSpeed = terminal::kLocalPortSpeed;  // no line to watch while waiting
  }
  TestPc pc;
  std::unique_ptr<runtime::Runtime> rt;
  std::unique_ptr<terminal::Door> door;
};

class PollFilesTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.File(name); }
  TempFolder folder_;
  PollDoor pd_{folder_.path()};
  terminal::Door& door() { return *pd_.door; }
};

TEST_F(PollFilesTest, NoFilesMeansNobodyVotedAndAllCountsZero) {
  EXPECT_FALSE(poll::HasVoted(door(), "JOHN DOE"));
  const poll::Tally t = poll::LoadTally(door());
  EXPECT_EQ(t.counts, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(t.texts[0], "0");
}

TEST_F(PollFilesTest, FirstVoteCreatesBothFiles) {
  EXPECT_TRUE(poll::StoreVote(door(), "John Doe", 3).stored);
  EXPECT_EQ(Slurp(Path("electa.usr")), "JOHN DOE\r\n");
  EXPECT_EQ(Slurp(Path("electa.dat")), " 0\r\n 0\r\n 1\r\n 0\r\n");
  EXPECT_EQ(folder_.Entries(),
            (std::vector<std::string>{"electa.dat", "electa.lck", "electa.usr"}));
}

struct VoterCase {
  const char* list;
  const char* name;
  bool voted;
};

TEST_F(PollFilesTest, VoterCheckReadsItemsAsTheDoorAlwaysDid) {
  const VoterCase cases[] = {
      {"", "JOHN DOE", false},                                     // an empty list
      {"john doe\r\n", "JOHN DOE", true},                          // another letter case
      {"   JOHN DOE\r\n", "John Doe", true},                       // leading blanks skipped
      {"JANE ROE\r\nJOHN DOE\r\nJOHN DOE\r\n", "JOHN DOE", true},  // listed twice
      {"DOE, JOHN\r\n", "DOE, JOHN", false},        // an old unquoted line reads as two items
      {"JOHN DOE\nJANE ROE\n", "JANE ROE", false},  // LF alone: the whole file is one item
  };
  for (const VoterCase& c : cases) {
    Spit(Path("ELECTA.USR"), c.list);
    EXPECT_EQ(poll::HasVoted(door(), c.name), c.voted) << c.list;
  }
}

TEST_F(PollFilesTest, NamesTheDoorWritesAreRecognisedWhenReadBack) {
  const char* names[] = {"DOE, JOHN", "\"QUOTED\" NAME", "TAB\tAND\rCR", "  PADDED  "};
  for (const char* name : names) {
    poll::StoreVote(door(), name, 1);
    EXPECT_TRUE(poll::HasVoted(door(), name)) << name;
  }
  EXPECT_EQ(Slurp(Path("electa.usr")),
            "\"DOE, JOHN\"\r\n'QUOTED' NAME\r\nTAB AND CR\r\nPADDED\r\n");
}

struct TallyCase {
  const char* file;
  std::vector<float> counts;
};

TEST_F(PollFilesTest, TallyLoadUsesTheNumberRule) {
  const TallyCase cases[] = {
      {" 3\r\n 1\r\n 0\r\n 0\r\n", {3, 1, 0, 0}},
      {"1,2,3,4\r\n", {1, 2, 3, 4}},  // four items on one line
      {"7 votes\r\n2.5\r\n&H1F\r\n1 2\r\n", {7, 2.5f, 31, 12}},
      {" 1\r\n 2\r\n 3\r\n 4\r\n\r\n \r\n", {1, 2, 3, 4}},  // blank lines at the end are none
  };
  for (const TallyCase& c : cases) {
    Spit(Path("ELECTA.dat"), c.file);
    EXPECT_EQ(poll::LoadTally(door()).counts, c.counts) << c.file;
  }
}

// Written back, a tally read with counts cut off or text read as 0 would lose votes: the
// election refuses it as a poll file's poll does, at the start and when a vote is stored.
TEST_F(PollFilesTest, TheElectionsTallyHoldsItsFourCountsAndNoOther) {
  const struct {
    const char* file;
    const char* why;
  } cases[] = {
      {" 1\r\n 2\r\n 3\r\n 4\r\n 5\r\n", "the tally holds 5 counts, the poll has 4 choices"},
      {" 1\r\n 2\r\n 3\r\n", "the tally holds 3 counts, the poll has 4 choices"},
      {" 1\r\nx y z\r\n 3\r\n 4\r\n", "count 2 of the tally, \"x y z\", is no number"},
      {" 1\r\n\r\n 3\r\n 4\r\n", "count 2 of the tally, \"\", is no number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Spit(Path("electa.dat"), c.file);
    try {
      poll::LoadTally(door());
      ADD_FAILURE() << "read as the election's";
    } catch (const poll::UnusableTally& wrong) {
      EXPECT_EQ(wrong.why, std::string(c.why) + "; it is left as it is");
    }
    const poll::StoredVote vote = poll::StoreVote(door(), "JOHN DOE", 1);
    EXPECT_FALSE(vote.stored);
    EXPECT_TRUE(vote.unusable_tally);
    EXPECT_EQ(vote.failure, Path("electa.dat") + ": " + c.why + "; it is left as it is");
    EXPECT_EQ(Slurp(Path("electa.dat")), c.file);
    EXPECT_FALSE(poll::HasVoted(door(), "JOHN DOE"));
    std::filesystem::remove(Path("electa.usr"));
  }
}

TEST_F(PollFilesTest, AStoreCountsOnTheTallyAsItIsThenNotAsItWasLoaded) {
  Spit(Path("electa.dat"), " 1\r\n 0\r\n 0\r\n 0\r\n");
  poll::LoadTally(door());
  Spit(Path("electa.dat"), " 5\r\n 0\r\n 0\r\n 9\r\n");  // other nodes voted meanwhile
  const poll::Tally stored = poll::StoreVote(door(), "JOHN DOE", 1).tally;
  EXPECT_EQ(stored.counts, (std::vector<float>{6, 0, 0, 9}));
  EXPECT_EQ(Slurp(Path("electa.dat")), " 6\r\n 0\r\n 0\r\n 9\r\n");
}

TEST_F(PollFilesTest, ACallerListedMeanwhileIsNotCountedTwice) {
  Spit(Path("electa.usr"), "JOHN DOE\r\n");
  Spit(Path("electa.dat"), " 1\r\n 0\r\n 0\r\n 0\r\n");
  poll::StoreVote(door(), "JOHN DOE", 2);
  EXPECT_EQ(Slurp(Path("electa.usr")), "JOHN DOE\r\n");
  EXPECT_EQ(Slurp(Path("electa.dat")), " 1\r\n 0\r\n 0\r\n 0\r\n");
}

TEST_F(PollFilesTest, ATallyOnDiskInCapitalsIsReplacedNotDoubled) {
  Spit(Path("ELECTA.DAT"), " 1\r\n 0\r\n 0\r\n 0\r\n");
  poll::StoreVote(door(), "JOHN DOE", 4);
  EXPECT_EQ(Slurp(Path("ELECTA.DAT")), " 1\r\n 0\r\n 0\r\n 1\r\n");
  EXPECT_FALSE(std::filesystem::exists(Path("electa.dat")));
}

TEST_F(PollFilesTest, AFailedTallyWriteLeavesTheOldTallyWhole) {
  Spit(Path("electa.dat"), " 1\r\n 2\r\n 3\r\n 4\r\n");
  chmod(Path("electa.dat").c_str(), 0444);  // the sysop closed the poll
  const poll::StoredVote vote = poll::StoreVote(door(), "JOHN DOE", 1);
  EXPECT_FALSE(vote.stored);
  EXPECT_EQ(vote.failure, Path("electa.dat") + ": Permission denied");
  EXPECT_EQ(Slurp(Path("electa.dat")), " 1\r\n 2\r\n 3\r\n 4\r\n");
  // The new tally comes before the listing, so the caller is not listed either and may
  // vote on the next call.
  EXPECT_FALSE(poll::HasVoted(door(), "JOHN DOE"));
}

// A poll of the tests' own with three choices, as a poll file gives it.
poll::Poll ThreeChoices() {
  poll::Poll own;
  own.own = true;
  for (char key : {'1', '2', '3'})
    own.choices.push_back({key, std::string("Choice ") + key, "", ""});
  return own;
}

TEST_F(PollFilesTest, APollFilesTallyHoldsOneCountPerChoiceAndNoOther) {
  const poll::Poll own = ThreeChoices();
  struct Case {
    const char* file;
    bool fits;
  };
  const Case cases[] = {
      {" 1\r\n 2\r\n 3\r\n", true},
      {" 1\r\n 2\r\n 3\r\n\r\n  \r\n", true},  // blank lines at the end are none
      {"1,2,3\r\n", true},
      {" 1\r\n 2\r\n", false},
      {" 1\r\n 2\r\n 3\r\n 4\r\n", false},  // the door's own poll's
      {" 1\r\n\r\n 2\r\n 3\r\n", false},    // a blank count inside is one
  };
  for (const Case& c : cases) {
    Spit(Path("electa.dat"), c.file);
    try {
      EXPECT_EQ(poll::LoadTally(door(), own).counts.size(), 3u) << c.file;
      EXPECT_TRUE(c.fits) << c.file;
    } catch (const poll::UnusableTally&) {
      EXPECT_FALSE(c.fits) << c.file;
    }
    // A vote on a tally that does not fit changes nothing.
    const poll::StoredVote vote = poll::StoreVote(door(), "JOHN DOE", 1, own);
    EXPECT_EQ(vote.stored, c.fits) << c.file;
    if (!c.fits) {
      EXPECT_EQ(Slurp(Path("electa.dat")), c.file);
      EXPECT_EQ(Slurp(Path("electa.usr")), "");
      EXPECT_TRUE(vote.failure.starts_with(Path("electa.dat") + ": the tally holds "))
          << vote.failure;
    }
    std::filesystem::remove(Path("electa.usr"));
  }
  std::filesystem::remove(Path("electa.dat"));
  EXPECT_EQ(poll::LoadTally(door(), own).counts, (std::vector<float>{0, 0, 0}));
  EXPECT_TRUE(poll::StoreVote(door(), "JOHN DOE", 3, own).stored);
  EXPECT_EQ(Slurp(Path("electa.dat")), " 0\r\n 0\r\n 1\r\n");
}

TEST(PollFilesConcurrency, TwentyNodesVotingAtOnceAreAllCounted) {
  TempFolder folder;
  constexpr int kNodes = 20;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int n = 0; n < kNodes; ++n) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char c;
      PollDoor pd(folder.path());
      // The nodes queue for the lock: a waiting one sleeps as the host's idle wait would.
      pd.pc.waiter.on_wait = [] { usleep(50'000); };
      if (read(go[0], &c, 1) < 0) _exit(2);  // every node starts together
      _exit(poll::StoreVote(*pd.door, "VOTER " + std::to_string(n), n % 4 + 1).stored ? 0 : 1);
    }
    children.push_back(pid);
  }
  close(go[0]);
  close(go[1]);  // end of file releases them all at once
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(Slurp(folder.File("electa.dat")), " 5\r\n 5\r\n 5\r\n 5\r\n");
  std::istringstream voters(Slurp(folder.File("electa.usr")));
  int lines = 0;
  for (std::string line; std::getline(voters, line);)
    ++lines;
  EXPECT_EQ(lines, kNodes);
}

}  // namespace
}  // namespace electa::testing
