// A whole call with the disk misbehaving at one operation of it, for every operation in
// turn: a full disk at each write, a file denied, locked by another program, gone or turned
// into a folder at each open, and renames and deletes refused. The call must end in order
// with the tally whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/drop_file_fixtures.h"
#include "harness/poll_texts.h"
#include "harness/scenario.h"
#include "platform/dos.h"
#include "platform/program_end.h"
#include "poll/program.h"

namespace electa::testing {
namespace {

using platform::DosOp;
using platform::OpenMode;
namespace dos_error = platform::dos_error;

constexpr uint8_t kF5 = 63;
const char kConfig[] = "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n";
const char kOldTally[] = " 3\r\n 1\r\n 0\r\n 0\r\n";
const char kNewTally[] = " 3\r\n 2\r\n 0\r\n 0\r\n";

std::string Upper(std::string text) {
  for (char& c : text)
    c = char(toupper(uint8_t(c)));
  return text;
}

enum class Fault { kNone, kDiskFull, kAccessDenied, kSharingViolation, kVanishes, kFolderInPlace };

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::kNone:
      return "none";
    case Fault::kDiskFull:
      return "disk full";
    case Fault::kAccessDenied:
      return "access denied";
    case Fault::kSharingViolation:
      return "sharing violation";
    case Fault::kVanishes:
      return "file vanishes";
    case Fault::kFolderInPlace:
      return "folder in the file's place";
  }
  return "?";
}

struct Operation {
  DosOp op;
  std::string file;  // the host file's name in capitals
  OpenMode mode;
};

// Records every operation; at the chosen one, does the damage.
class OneFault : public platform::DosFaults {
 public:
  OneFault(Fault fault, int at) : fault_(fault), at_(at) {}
  int Before(DosOp op, const std::string& host_path, OpenMode mode) override {
    const int index = int(ops.size());
    ops.push_back({op, Upper(std::filesystem::path(host_path).filename().string()), mode});
    if (index != at_) return dos_error::kNone;
    struct stat st;
    switch (fault_) {
      case Fault::kNone:
        return dos_error::kNone;
      case Fault::kDiskFull:
        return dos_error::kDiskFull;
      case Fault::kAccessDenied:
        return dos_error::kAccessDenied;
      case Fault::kSharingViolation:
        return dos_error::kSharingViolation;
      case Fault::kVanishes:
        unlink(host_path.c_str());
        return dos_error::kNone;
      case Fault::kFolderInPlace:
        if (lstat(host_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
          unlink(host_path.c_str());
          mkdir(host_path.c_str(), 0755);
        }
        return dos_error::kNone;
    }
    return dos_error::kNone;
  }
  std::vector<Operation> ops;

 private:
  Fault fault_;
  int at_;
};

struct CallOutcome {
  ScenarioResult result;
  std::vector<Operation> ops;
  std::string console;
};

// An ANSI caller on DOOR.SYS who has not voted; at the ballot the sysop takes a shell (the
// screen goes to QW40.BSV) and afterwards the caller votes for MARRICK.
CallOutcome RunCall(Fault fault, int at, Scenario& s) {
  s.WriteFile("ELECTA.CFG", kConfig);
  s.WriteFile("DOOR.SYS", DoorSysFor());
  s.WriteFile("ELECTA.DAT", kOldTally);
  s.WriteFile("ELECTA.USR", "ANN\r\n");
  s.WhenCallerSees("ANY KEY").CallerSends(" ");
  s.WhenCallerSees(poll::kBallotPrompt).SysopPresses(0, kF5);
  s.WhenCallerSees("Thank you for waiting!").CallerSends("2\r");
  OneFault faults(fault, at);
  CallOutcome out;
  out.result = s.Run([&faults](platform::Machine& m) {
    m.dos().set_faults(&faults);
    poll::RunDoorProgram(m, "ELECTA.CFG");
  });
  s.pc.machine->dos().set_faults(nullptr);
  out.ops = faults.ops;
  out.console = s.pc.console.text;
  return out;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Four lines, each a whole count.
bool WholeTally(const std::string& text) {
  int lines = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return false;
    const std::string line = text.substr(at, end - at);
    if (line.size() < 2 || line[0] != ' ' ||
        !std::all_of(line.begin() + 1, line.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    ++lines;
    at = end + 2;
  }
  return lines == 4;
}

bool Applies(Fault fault, const Operation& op) {
  switch (fault) {
    case Fault::kNone:
      return false;
    case Fault::kDiskFull:
      return op.op == DosOp::kWrite;
    case Fault::kAccessDenied:
      return op.op != DosOp::kRead && op.op != DosOp::kWrite;
    case Fault::kSharingViolation:
    case Fault::kFolderInPlace:
      return op.op == DosOp::kOpen;
    case Fault::kVanishes:
      return op.op == DosOp::kOpen || op.op == DosOp::kRename || op.op == DosOp::kDelete;
  }
  return false;
}

TEST(DosFaults, ACleanCallTouchesEveryFileOfTheDoor) {
  Scenario s;
  const CallOutcome clean = RunCall(Fault::kNone, -1, s);
  ASSERT_EQ(clean.result.exit_code, 0);
  EXPECT_EQ(s.ReadFile("ELECTA.DAT"), kNewTally);
  EXPECT_EQ(s.ReadFile("ELECTA.USR"), "ANN\r\nJOHN DOE\r\n");
  EXPECT_EQ(s.pc.shell.commands.size(), 1u);
  for (const char* name : {"ELECTA.CFG", "DOOR.SYS", "ELECTA.USR", "ELECTA.DAT", "QW40.BSV"}) {
    EXPECT_TRUE(std::any_of(clean.ops.begin(), clean.ops.end(), [&](const Operation& op) {
      return op.file == name;
    })) << name;
  }
}

TEST(DosFaults, EveryOperationOfACallFailedInTurnEndsTheCallInOrder) {
  std::vector<Operation> clean_ops;
  {
    Scenario s;
    clean_ops = RunCall(Fault::kNone, -1, s).ops;
  }
  ASSERT_FALSE(clean_ops.empty());
  const int first_drop_file_op =
      int(std::find_if(clean_ops.begin(), clean_ops.end(),
                       [](const Operation& op) { return op.file == "DOOR.SYS"; }) -
          clean_ops.begin());
  int runs = 0;
  for (Fault fault : {Fault::kDiskFull, Fault::kAccessDenied, Fault::kSharingViolation,
                      Fault::kVanishes, Fault::kFolderInPlace}) {
    for (int k = 0; k < int(clean_ops.size()); ++k) {
      const Operation& victim = clean_ops[size_t(k)];
      if (!Applies(fault, victim)) continue;
      ++runs;
      Scenario s;
      const CallOutcome out = RunCall(fault, k, s);
      SCOPED_TRACE(std::string(FaultName(fault)) + " at operation " + std::to_string(k) + " on " +
                   victim.file);
      ASSERT_TRUE(out.result.ended);
      if (victim.file == "ELECTA.CFG") {
        // Start-up cannot go on without its configuration: the runtime's report.
        EXPECT_EQ(out.result.exit_code, platform::exit_code::kStartupFailed);
        EXPECT_NE(out.console.find("Run-time error"), std::string::npos) << out.console;
        continue;
      }
      // With no caller to serve the door did not start; a data file the poll could not read
      // stops it, which the exit code tells the board; every other failure closes in order.
      const bool stopped =
          std::any_of(s.pc.notices.lines.begin(), s.pc.notices.lines.end(),
                      [](const std::string& line) { return line.rfind("poll stopped: ", 0) == 0; });
      const int expected = k == first_drop_file_op ? platform::exit_code::kStartupFailed
                           : stopped               ? platform::exit_code::kRunTimeError
                                                   : platform::exit_code::kClosed;
      EXPECT_EQ(out.result.exit_code, expected) << out.console;
      if (stopped) {
        EXPECT_TRUE(victim.file == "ELECTA.USR" || victim.file == "ELECTA.DAT") << victim.file;
      }
      if (k == first_drop_file_op) {
        // No caller to serve: the door says why on the sysop's screen and goes back.
        EXPECT_NE(out.console.find("Could not "), std::string::npos) << out.console;
        EXPECT_EQ(s.ReadFile("ELECTA.DAT"), kOldTally);
        continue;
      }

      const std::string tally_path = s.folder() + "/ELECTA.DAT";
      const bool tally_hit = victim.file == "ELECTA.DAT";
      if (IsFile(tally_path)) {
        const std::string tally = s.ReadFile("ELECTA.DAT");
        EXPECT_TRUE(WholeTally(tally)) << tally;
        if (!tally_hit) {
          EXPECT_TRUE(tally == kOldTally || tally == kNewTally) << tally;
        }
        // A new count always has its voter listed.
        if (tally == kNewTally) {
          EXPECT_NE(s.ReadFile("ELECTA.USR").find("JOHN DOE"), std::string::npos);
        }
      } else {
        EXPECT_TRUE(tally_hit) << "the tally is gone";
      }
      for (const auto& entry : std::filesystem::directory_iterator(s.folder())) {
        EXPECT_NE(entry.path().filename().string().front(), '.')
            << "the scratch tally was left behind";
      }
      // Thanked exactly when the vote counts; told, with a line for the sysop, when it does not.
      const std::string& got = out.result.caller_received;
      const bool thanked = got.find(Shown(poll::kThanks)) != std::string::npos;
      const bool sorry = got.find("Sorry, your vote could not be stored.") != std::string::npos;
      if (!tally_hit) {
        EXPECT_EQ(thanked, s.ReadFile("ELECTA.DAT") == kNewTally);
      }
      if (sorry) {
        EXPECT_FALSE(thanked);
        ASSERT_EQ(s.pc.notices.lines.size(), 1u);
        EXPECT_EQ(s.pc.notices.lines[0].rfind("vote not stored: ", 0), 0u) << s.pc.notices.lines[0];
        // Free to vote on a later call.
        EXPECT_EQ(s.ReadFile("ELECTA.USR").find("JOHN DOE"), std::string::npos);
      }
      if (victim.file != "DOOR.SYS" && IsFile(s.folder() + "/DOOR.SYS")) {
        EXPECT_NE(s.ReadFile("DOOR.SYS").find("JOHN DOE"), std::string::npos);
      }
      EXPECT_NE(out.result.caller_received.find("Closing Door "), std::string::npos);
    }
  }
  EXPECT_GT(runs, 0);
  std::printf("dos faults: %d calls, each failing one of %zu operations of a clean call\n", runs,
              clean_ops.size());
}

}  // namespace
}  // namespace electa::testing
