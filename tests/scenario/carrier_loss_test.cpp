// A whole call whose carrier drops after the caller has received k bytes, for k over the
// whole call: every byte of the prompts and of the goodbye, a stride over the title screen.
// Wherever it drops, the door closes in order, writes the drop file back once, and the tally
// holds the old counts or the one vote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "harness/drop_file_fixtures.h"
#include "harness/poll_texts.h"
#include "harness/scenario.h"
#include "platform/dos.h"
#include "poll/program.h"

namespace electa::testing {
namespace {

using platform::DosOp;
using platform::OpenMode;

const char kConfig[] = "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n";
const char kOldTally[] = " 3\r\n 1\r\n 0\r\n 0\r\n";
const char kNewTally[] = " 3\r\n 2\r\n 0\r\n 0\r\n";

// Counts the drop file's rewrites: each is one write of the whole new text in place.
class DropFileWrites : public platform::DosFaults {
 public:
  int Before(DosOp op, const std::string& host_path, OpenMode mode) override {
    if (op == DosOp::kWrite && mode == OpenMode::kWrite &&
        std::filesystem::path(host_path).filename() == "DOOR.SYS")
      ++rewrites;
    return 0;
  }
  int rewrites = 0;
};

struct Call {
  ScenarioResult result;
  int drop_file_writes = 0;
  std::string tally, voters, drop_file;
  bool dropped = false;  // the carrier went during the call
};

// The voting caller; with `drop_after` set, the carrier goes once that many bytes arrived.
Call RunCall(size_t drop_after) {
  Scenario s;
  s.WriteFile("ELECTA.CFG", kConfig);
  s.WriteFile("DOOR.SYS", DoorSysFor());
  s.WriteFile("ELECTA.DAT", kOldTally);
  s.WriteFile("ELECTA.USR", "ANN\r\n");
  s.WhenCallerSees("ANY KEY").CallerSends(" ");
  s.WhenCallerSees(poll::kBallotPrompt).CallerSends("2\r");
  DropFileWrites writes;
  Call call;
  call.result = s.Run([&](platform::Machine& m) {
    m.dos().set_faults(&writes);
    // Chained behind the script's own reaction to what arrived.
    auto script = s.caller.on_receive;
    s.caller.on_receive = [&s, &call, script, drop_after] {
      if (s.caller.received.size() == drop_after) {
        s.caller.inputs.dcd = s.caller.inputs.cts = s.caller.inputs.dsr = false;
        call.dropped = true;
      }
      if (script) script();
    };
    poll::RunDoorProgram(m, "ELECTA.CFG");
  });
  s.pc.machine->dos().set_faults(nullptr);
  call.drop_file_writes = writes.rewrites;
  call.tally = s.ReadFile("ELECTA.DAT");
  call.voters = s.ReadFile("ELECTA.USR");
  call.drop_file = s.ReadFile("DOOR.SYS");
  return call;
}

TEST(CarrierLoss, AtEveryPointOfTheCallTheDoorClosesInOrder) {
  const Call clean = RunCall(SIZE_MAX);
  ASSERT_EQ(clean.result.exit_code, 0);
  ASSERT_EQ(clean.tally, kNewTally);
  const std::string& all = clean.result.caller_received;
  const size_t wait_prompt = all.rfind("\r\n", all.find("ANY KEY"));
  const size_t ballot = all.find(Beginning(poll::kQuestion));
  const size_t after_vote = all.find(Shown(poll::kThanks));
  ASSERT_NE(wait_prompt, std::string::npos);
  ASSERT_NE(ballot, std::string::npos);
  ASSERT_NE(after_vote, std::string::npos);

  // Every byte of the wait prompt, the ballot's prompt, the thanks and the goodbye; a stride
  // over the screens (bench/carrier_loss.sh takes every byte of the call).
  const bool every_byte = std::getenv("ELECTA_CARRIER_EVERY_BYTE") != nullptr;
  const size_t prompt = all.rfind("\x1b", all.find(poll::kBallotPrompt));
  std::set<size_t> points;
  for (size_t k = 1; k <= all.size(); k += every_byte ? 1 : 41)
    points.insert(k);
  for (size_t k = wait_prompt; k < all.find("ANY KEY") + 64; ++k)
    points.insert(k);
  for (size_t k = prompt; k < all.find(poll::kBallotPrompt) + std::strlen(poll::kBallotPrompt); ++k)
    points.insert(k);
  for (size_t k = after_vote; k <= all.size(); ++k)
    points.insert(k);
  std::printf("carrier loss: %zu points over a call of %zu bytes\n", points.size(), all.size());
  for (size_t k : points) {
    SCOPED_TRACE("carrier lost after byte " + std::to_string(k));
    const Call c = RunCall(k);
    ASSERT_TRUE(c.result.ended);
    EXPECT_EQ(c.result.exit_code, 0);
    EXPECT_EQ(c.drop_file_writes, 1);
    EXPECT_NE(c.drop_file.find("JOHN DOE"), std::string::npos);
    EXPECT_TRUE(c.tally == kOldTally || c.tally == kNewTally) << c.tally;
    if (c.tally == kNewTally) {
      EXPECT_EQ(c.voters, "ANN\r\nJOHN DOE\r\n");
    }
    if (k < prompt) {
      EXPECT_EQ(c.tally, kOldTally);  // no vote was asked for yet
    }
    if (k >= after_vote) {
      EXPECT_EQ(c.tally, kNewTally);  // stored before it was thanked
    }
    // The last byte goes out with the one before it; the door sends nothing after it by
    // which to notice the loss.
    if (k + 1 < all.size()) {
      EXPECT_TRUE(ScreenContains(c.result.screen_cells, "Carrier Dropped..."));
    }
  }
}

}  // namespace
}  // namespace electa::testing
