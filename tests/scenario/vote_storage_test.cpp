// A vote that cannot be stored, on an emulated PC: the disk full while the tally or the voter
// list is written, a tally the sysop made read-only, a voter list that another program keeps
// locked. The caller is told and never thanked, the sysop gets one line, both files stay as
// they were and the caller may vote on a later call. And how each way a call ends reaches the
// sysop's call log.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "harness/drop_file_fixtures.h"
#include "harness/held_list.h"
#include "harness/poll_texts.h"
#include "harness/scenario.h"
#include "platform/dos.h"
#include "poll/program.h"

namespace electa::testing {
namespace {

using platform::DosOp;
using platform::OpenMode;
namespace dos_error = platform::dos_error;

// Runs the door program against a scripted caller and compares what the caller received, the
// sysop's notices, the call log and the files left in the folder. SetUp writes the files and
// queues the steps that vote for candidate 2; a test then adds its own disturbance, such as a
// FaultOn, a file mode or a HeldList, and calls Run. ExpectNotStored holds the outcome that
// refused votes share, while the hang-up test spells out its own. CallLogEndings does without the
// fixture and builds a fresh Scenario for each row of its table.
const char kConfig[] = "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n";
// One count to a line in ballot order, so the answer 2 raises the second line from 1 to 2 and
// gives kNewTally.
const char kOldTally[] = " 3\r\n 1\r\n 0\r\n 0\r\n";
const char kNewTally[] = " 3\r\n 2\r\n 0\r\n 0\r\n";
const char kOldList[] = "ANN\r\n";
const char kSorry[] =
    "\x1b[1;31;40mSorry, your vote could not be stored. Please tell the sysop.\r\n";
constexpr uint8_t kF8 = 66;

void RunTheDoor(platform::Machine& machine) {
  poll::RunDoorProgram(machine, "ELECTA.CFG");
}

// Upper case lets a host file called electa.dat match the name ELECTA.DAT given to FaultOn.
std::string NameOf(const std::string& host_path) {
  std::string name = std::filesystem::path(host_path).filename().string();
  // The cast matters because toupper is undefined for negative values other than EOF, which a
  // plain char above 127 can be.
  for (char& c : name)
    c = char(toupper(uint8_t(c)));
  return name;
}

// Fails the one kind of operation on the one file, by a callback that may also damage it.
class FaultOn : public platform::DosFaults {
 public:
  FaultOn(DosOp op, std::string name, std::function<int(const std::string&)> fault)
      : op_(op), name_(std::move(name)), fault_(std::move(fault)) {}
  // Returns 0 to let the operation go ahead, or the callback's DOS error to make it fail. Read
  // mode passes even on the chosen file, so the door can still load it before the vote. The
  // callback runs at each match, not just the first.
  int Before(DosOp op, const std::string& host_path, OpenMode mode) override {
    if (op != op_ || NameOf(host_path) != name_ || mode == OpenMode::kRead) return 0;
    return fault_(host_path);
  }

 private:
  DosOp op_;
  std::string name_;
  std::function<int(const std::string&)> fault_;
};

// A voting caller on DOOR.SYS: the standing, a key, the vote for MARRICK.
class VoteStorageTest : public ::testing::Test {
 protected:
  // JOHN DOE is not in the voter list, so he gets the ballot. The vote is queued here, which puts
  // any step a test adds later behind it.
  void SetUp() override {
    s_.WriteFile("ELECTA.CFG", kConfig);
    s_.WriteFile("DOOR.SYS", DoorSysFor());
    s_.WriteFile("ELECTA.DAT", kOldTally);
    s_.WriteFile("ELECTA.USR", kOldList);
    s_.WhenCallerSees("ANY KEY").CallerSends(" ");
    s_.WhenCallerSees(poll::kBallotPrompt).CallerSends("2\r");
  }
  // The faults are installed inside the callback, before the program starts, so they already apply
  // to its first file access. A null pointer gives a run without faults.
  ScenarioResult Run(platform::DosFaults* faults = nullptr) {
    const ScenarioResult r = s_.Run([faults](platform::Machine& m) {
      m.dos().set_faults(faults);
      RunTheDoor(m);
    });
    // The machine outlives the run, but a FaultOn is a local of the test body and is destroyed
    // before the fixture, so the pointer must not stay behind.
    s_.pc.machine->dos().set_faults(nullptr);
    return r;
  }
  std::string Host(const std::string& name) const { return s_.folder() + "/" + name; }

  // What every vote that is not stored comes to.
  void ExpectNotStored(const ScenarioResult& r, const std::string& note) {
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.exit_code, 0);
    const std::string& got = r.caller_received;
    EXPECT_NE(got.find(kSorry), std::string::npos);
    EXPECT_LT(got.find(kSorry), got.find("Closing Door "));
    EXPECT_EQ(got.find(Beginning(poll::kThanks)), std::string::npos);
    EXPECT_EQ(got.find("The results will be updated"), std::string::npos);
    // The count is asserted because the next line indexes the vector. A failed ASSERT leaves this
    // helper, not the test that called it.
    ASSERT_EQ(s_.pc.notices.lines.size(), 1u);
    EXPECT_EQ(s_.pc.notices.lines[0], note);
    // Tally and list have to agree: a count without the listing would let the caller vote twice,
    // and a listing without the count would lose the vote.
    EXPECT_EQ(s_.ReadFile("ELECTA.DAT"), kOldTally);
    EXPECT_EQ(s_.ReadFile("ELECTA.USR"), kOldList);  // free to vote on a later call
    EXPECT_NE(s_.ReadFile("DOOR.SYS").find("JOHN DOE"), std::string::npos);  // written back
    for (const auto& entry : std::filesystem::directory_iterator(s_.folder()))
      EXPECT_NE(entry.path().filename().string()[0], '.') << "a scratch file stayed";
    ASSERT_EQ(s_.pc.call_log.calls.size(), 1u);
    EXPECT_EQ(s_.pc.call_log.calls[0].ending, note);
  }

  Scenario s_;
};

TEST_F(VoteStorageTest, AStoredVoteIsThankedAndLeavesNoNote) {
  const ScenarioResult r = Run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.caller_received.find(Shown(poll::kThanks)), std::string::npos);
  EXPECT_EQ(s_.ReadFile("ELECTA.DAT"), kNewTally);
  EXPECT_EQ(s_.ReadFile("ELECTA.USR"), "ANN\r\nJOHN DOE\r\n");
  EXPECT_TRUE(s_.pc.notices.lines.empty());
}

TEST_F(VoteStorageTest, ADiskFullWhileTheTallyIsMadeStoresNothing) {
  // The kDiskFull error must reach the notice in the host's wording, after the path of the file
  // that failed.
  FaultOn full(DosOp::kWrite, "ELECTA.DAT",
               [](const std::string&) { return dos_error::kDiskFull; });
  ExpectNotStored(Run(&full),
                  "vote not stored: " + Host("ELECTA.DAT") + ": No space left on device");
}

TEST_F(VoteStorageTest, AnAppendCutShortByAFullDiskIsTakenBack) {
  // The disk takes half the name, then no more.
  FaultOn full(DosOp::kWrite, "ELECTA.USR", [](const std::string& path) {
    // Leaves the list as ANN, a line end and JOHN before the error is reported. ExpectNotStored
    // wants just ANN and its line end, so the door has to remove the four stray bytes.
    FILE* f = fopen(path.c_str(), "ab");
    fputs("JOHN", f);
    fclose(f);
    return dos_error::kDiskFull;
  });
  ExpectNotStored(Run(&full),
                  "vote not stored: " + Host("ELECTA.USR") + ": No space left on device");
}

TEST_F(VoteStorageTest, ARenameRefusedAfterTheListingTakesTheListingBack) {
  // The name is already in the voter list when the new tally is refused its place, so the door has
  // to take JOHN DOE out again.
  FaultOn refused(DosOp::kRename, "ELECTA.DAT",
                  [](const std::string&) { return dos_error::kAccessDenied; });
  ExpectNotStored(Run(&refused), "vote not stored: " + Host("ELECTA.DAT") + ": Permission denied");
}

TEST_F(VoteStorageTest, ATallyTheSysopMadeReadOnlyIsNotReplaced) {
  chmod(Host("ELECTA.DAT").c_str(), 0444);
  const ScenarioResult r = Run();
  // Said at start-up too, before the caller is served.
  ASSERT_EQ(s_.pc.notices.lines.size(), 2u);
  EXPECT_EQ(s_.pc.notices.lines[0],
            "votes cannot be stored: " + Host("ELECTA.DAT") + ": Permission denied");
  // Drops the start-up line, since ExpectNotStored accepts exactly one notice and compares it with
  // the vote's note.
  s_.pc.notices.lines.erase(s_.pc.notices.lines.begin());
  ExpectNotStored(r, "vote not stored: " + Host("ELECTA.DAT") + ": Permission denied");
  struct stat st;
  ASSERT_EQ(stat(Host("ELECTA.DAT").c_str(), &st), 0);
  // The mask strips the file type and keeps the permission bits. A tally swapped for a new file
  // could show a different mode here.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// MachineTime counts microseconds, so 3000000 between two readings gives 3.0.
double Seconds(MachineTime from, MachineTime to) {
  return double(to - from) / 1e6;
}

TEST_F(VoteStorageTest, ALockReleasedAfterThreeSecondsIsWaitedFor) {
  HeldList held(Host("electa.lck"));
  MachineTime voted = 0, released = 0;
  // Follows the vote queued in SetUp, so it records the moment the answer was sent; the release
  // comes three seconds after that.
  s_.Do([&] { voted = s_.pc.clock.Now(); });
  s_.After(3).Do([&] {
    released = s_.pc.clock.Now();
    held.Release();
  });
  const ScenarioResult r = Run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_GE(Seconds(voted, released), 3.0);
  EXPECT_NE(r.caller_received.find(Shown(poll::kThanks)), std::string::npos);
  EXPECT_EQ(s_.ReadFile("ELECTA.DAT"), kNewTally);
  EXPECT_EQ(s_.ReadFile("ELECTA.USR"), "ANN\r\nJOHN DOE\r\n");
  EXPECT_TRUE(s_.pc.notices.lines.empty());
}

TEST_F(VoteStorageTest, ALockHeldForEverGivesUpAfterTenSecondsWithTheMachineRunning) {
  HeldList held(Host("electa.lck"));
  MachineTime voted = 0;
  s_.Do([&] { voted = s_.pc.clock.Now(); });
  const int waits_before = s_.pc.waiter.waits;
  const ScenarioResult r = Run();
  ExpectNotStored(r, "vote not stored: " + Host("electa.lck") +
                         ": still locked by another program after 10 seconds");
  // Measured on the machine's clock, from the sent vote to the moment the notice was made.
  const double waited = Seconds(voted, s_.pc.notices.times[0]);
  EXPECT_GE(waited, 10.0);
  EXPECT_LT(waited, 10.5);
  // The machine waited for the host between tries, never in the lock call.
  EXPECT_GT(s_.pc.waiter.waits - waits_before, 100);
}

// ExpectNotStored does not fit here: the log entry says "carrier lost" while the notice tells of
// the vote, and a caller who has gone gets no apology.
TEST_F(VoteStorageTest, AHangUpWhileTheListIsLockedEndsTheDoorWithinASecond) {
  HeldList held(Host("electa.lck"));
  MachineTime dropped = 0;
  // The line drops two seconds after the vote, well inside the ten seconds that the door would
  // otherwise wait for the lock.
  s_.After(2).Do([&] { dropped = s_.pc.clock.Now(); }).DropCarrier();
  const ScenarioResult r = Run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(s_.pc.notices.lines.size(), 1u);
  EXPECT_EQ(s_.pc.notices.lines[0],
            "vote not stored: " + Host("ELECTA.USR") +
                ": the caller hung up while it was locked by another program");
  EXPECT_LT(Seconds(dropped, s_.pc.notices.times[0]), 1.0);
  EXPECT_TRUE(ScreenContains(r.screen_cells, "Carrier Dropped..."));
  EXPECT_EQ(s_.ReadFile("ELECTA.DAT"), kOldTally);
  EXPECT_EQ(s_.ReadFile("ELECTA.USR"), kOldList);
  ASSERT_EQ(s_.pc.call_log.calls.size(), 1u);
  EXPECT_EQ(s_.pc.call_log.calls[0].ending, "carrier lost");
}

// Each way a call ends, as the call log gets it.
struct EndingCase {
  const char* name;
  std::function<void(Scenario&)> script;
  // The start of the expected log entry. Some entries go on with a path or an error text that the
  // table leaves out.
  const char* ending;
};

TEST(CallLogEndings, EveryWayACallEndsIsNamed) {
  const EndingCase cases[] = {
      {"vote",
       [](Scenario& s) {
         s.WhenCallerSees("ANY KEY").CallerSends(" ");
         s.WhenCallerSees(poll::kBallotPrompt).CallerSends("3\r");
       },
       "voted for 3"},
      {"repeat caller",
       [](Scenario& s) {
         s.WriteFile("ELECTA.USR", "JOHN DOE\r\n");
         s.WhenCallerSees("ANY KEY").CallerSends(" ");
       },
       "had voted"},
      {"hang-up", [](Scenario& s) { s.WhenCallerSees("ANY KEY").DropCarrier(); }, "carrier lost"},
      {"time up",
       [](Scenario& s) {
         std::string drop = DoorSysFor();
         // The ten characters replaced are 3600 and 60 with their line ends, the seconds and
         // minutes left. The caller now has 60 seconds, or 1 minute, and sends no key, so time
         // runs out before the keyboard limit that ends the next case.
         drop.replace(drop.find("3600\r\n60\r\n"), 10, "60\r\n1\r\n");
         s.WriteFile("DOOR.SYS", drop);
       },
       "time up"},
      {"keyboard", [](Scenario&) {}, "keyboard time expired"},
      {"sysop", [](Scenario& s) { s.WhenCallerSees("ANY KEY").SysopPresses(0, kF8); },
       "returned by the sysop"},
      {"read-only tally",
       [](Scenario& s) {
         s.WriteFile("ELECTA.DAT", kOldTally);
         chmod((s.folder() + "/ELECTA.DAT").c_str(), 0444);
         s.WhenCallerSees("ANY KEY").CallerSends(" ");
         s.WhenCallerSees(poll::kBallotPrompt).CallerSends("1\r");
       },
       "vote not stored: "},
      {"listed on another node meanwhile",
       [](Scenario& s) {
         // No voter list exists yet, so the ballot is offered. The name is written before the
         // answer goes out, and the door has to notice it when it stores the vote.
         s.WhenCallerSees("ANY KEY").CallerSends(" ");
         // The same caller, on another node at the same time, votes first.
         s.WhenCallerSees("Enter candidates number: ")
             .Do([&s] { s.WriteFile("ELECTA.USR", "JOHN DOE\r\n"); })
             .CallerSends("1\r");
       },
       "had voted on another node meanwhile"},
      {"a tally the door cannot read",
       [](Scenario& s) { std::filesystem::create_directory(s.folder() + "/ELECTA.DAT"); },
       "failed: "},
      {"a tally of another poll", [](Scenario& s) { s.WriteFile("ELECTA.DAT", " 1\r\n"); },
       "poll not shown: "},
      {"no drop file", [](Scenario& s) { std::filesystem::remove(s.folder() + "/DOOR.SYS"); },
       "start-up failed: Could not find ( DOOR.SYS )!"},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.WriteFile("ELECTA.CFG", kConfig);
    s.WriteFile("DOOR.SYS", DoorSysFor());
    // Runs after the default files are written, so a script can replace or remove them.
    c.script(s);
    const ScenarioResult r = s.Run(RunTheDoor);
    EXPECT_TRUE(r.ended);
    ASSERT_EQ(s.pc.call_log.calls.size(), 1u);
    const platform::CallSummary& call = s.pc.call_log.calls[0];
    // rfind from position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(call.ending.rfind(c.ending, 0), 0u) << call.ending;
    // Name and port come from the drop file; without it the log entry keeps an empty name and port
    // 0.
    const bool started = std::string(c.name) != "no drop file";
    EXPECT_EQ(call.caller, started ? "JOHN DOE" : "");
    EXPECT_EQ(call.port, started ? 1 : 0);
    EXPECT_FALSE(call.local);
    EXPECT_GE(call.ended, call.started);
  }
}

}  // namespace
}  // namespace electa::testing
