// Doors killed with SIGKILL at a random moment while they store a vote, one after another
// on one working folder: the tally always reads as four counts, and each kill leaves it at
// most one vote behind the voter list (the instant between the list's write and the
// tally's). ELECTA_CRASH_RUNS sets the number of runs (bench/crash_votes.sh runs 1000).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "e2e/door_process.h"
#include "harness/scenario.h"

namespace electa::testing {
namespace {

int RunsWanted(int fallback) {
  const char* runs = std::getenv("ELECTA_CRASH_RUNS");
  return runs ? std::atoi(runs) : fallback;
}

struct Standing {
  bool whole = false;
  long total = 0;   // votes in the tally
  long voters = 0;  // names on the list
};

Standing Read(const std::string& folder) {
  Standing s;
  long counts[4];
  const std::string tally = ReadFileAt(folder + "/electa.dat");
  if (tally.empty() && !std::filesystem::exists(folder + "/electa.dat")) {
    s.whole = true;  // no vote stored yet
  } else if (ReadCounts(tally, counts)) {
    s.whole = true;
    s.total = counts[0] + counts[1] + counts[2] + counts[3];
  }
  s.voters = CountLines(ReadFileAt(folder + "/electa.usr"));
  return s;
}

TEST(CrashVotes, AKillWhileStoringAVoteLeavesAWholeTallyAtMostOneVoteBehind) {
  const int runs = RunsWanted(50);
  const TempFolder temp;
  const std::string& folder = temp.path();

  // How long after the vote the door has stored it (it says so next), to spread the kills
  // over that time.
  long store_us = 0;
  {
    DoorProcess door(folder, "N0", "CALIBRATION CALLER", "1");
    while (door.received.find("The results will be updated") == std::string::npos &&
           door.Serve(10'000)) {
    }
    store_us = long(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - door.voted_at)
                        .count());
    ASSERT_EQ(door.RunToEnd(20'000), 0) << door.received;
  }
  Standing before = Read(folder);
  ASSERT_TRUE(before.whole);
  ASSERT_EQ(before.total, 1);

  std::mt19937 random(12345);
  std::uniform_int_distribution<long> moment(0, store_us + store_us / 4);
  int stored = 0, not_stored = 0, between = 0, ended_first = 0;
  for (int run = 1; run <= runs; ++run) {
    DoorProcess door(folder, "N1", "CALLER " + std::to_string(run), std::to_string(1 + run % 4));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!door.voted() && std::chrono::steady_clock::now() < until && door.Serve(50)) {
    }
    ASSERT_TRUE(door.voted()) << "run " << run << ": " << door.received;
    // The vote is on its way; the door is killed somewhere in storing it (or after).
    const auto kill_at = door.voted_at + std::chrono::microseconds(moment(random));
    while (std::chrono::steady_clock::now() < kill_at) {
    }
    kill(door.pid(), SIGKILL);
    if (door.Wait() != 128 + SIGKILL) ++ended_first;

    const Standing after = Read(folder);
    ASSERT_TRUE(after.whole) << "run " << run << ": " << ReadFileAt(folder + "/electa.dat");
    const long behind_before = before.voters - before.total;
    const long behind_after = after.voters - after.total;
    ASSERT_GE(behind_after, behind_before) << "run " << run << ": a vote counted with no voter";
    ASSERT_LE(behind_after - behind_before, 1) << "run " << run;
    ASSERT_LE(after.voters - before.voters, 1) << "run " << run;
    if (after.total > before.total) {
      ++stored;
    } else if (after.voters > before.voters) {
      ++between;
    } else {
      ++not_stored;
    }
    before = after;
  }
  std::printf(
      "crash votes: kills within %ld us of the vote; %d runs, %d stored, %d not stored, %d between "
      "the two writes, "
      "%d ended before the kill; tally %ld votes, voter list %ld names\n",
      store_us + store_us / 4, runs, stored, not_stored, between, ended_first, before.total,
      before.voters);
}

}  // namespace
}  // namespace electa::testing
