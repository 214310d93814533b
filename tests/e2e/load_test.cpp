// Many doors on one working folder, every caller casting a vote at the same moment: each
// vote counted, each voter listed. ELECTA_LOAD_DOORS sets how many (bench/load_votes.sh
// runs 50).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/door_process.h"
#include "harness/scenario.h"

namespace electa::testing {
namespace {

// Doors are started on one folder and each is held at the ballot until all have arrived; then the
// votes are released in a row with no waiting between them, so the doors compete for the same
// tally and voter list. The expected counts are added up as the doors are created, and the files
// are read only after each door has ended.
TEST(Load, DoorsVotingAtOnceOnOneFolderAreAllCounted) {
  const char* wanted = std::getenv("ELECTA_LOAD_DOORS");
  const int doors = wanted ? std::atoi(wanted) : 10;
  const TempFolder temp;
  const std::string& folder = temp.path();

  std::vector<std::unique_ptr<DoorProcess>> nodes;
  long expected[4] = {0, 0, 0, 0};
  for (int i = 0; i < doors; ++i) {
    nodes.push_back(std::make_unique<DoorProcess>(
        folder, "N" + std::to_string(i), "CALLER " + std::to_string(i), std::to_string(1 + i % 4)));
    nodes.back()->hold_vote = true;
    // Choices go round in turn: ten doors give 3, 3, 2 and 2.
    ++expected[i % 4];
  }
  // Every caller at the ballot first, then every vote at once.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (bool all_there = false; !all_there && std::chrono::steady_clock::now() < until;) {
    all_there = true;
    for (auto& node : nodes) {
      // Serve stands outside the && so that a door still on its way does not keep the later ones
      // from being served in that round.
      node->Serve(0);
      all_there = all_there && node->at_ballot();
    }
  }
  for (auto& node : nodes)
    ASSERT_TRUE(node->at_ballot()) << node->received;
  const auto started = std::chrono::steady_clock::now();
  for (auto& node : nodes)
    node->Vote();
  for (auto& node : nodes)
    EXPECT_EQ(node->RunToEnd(60'000), 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  long counts[4] = {};
  ASSERT_TRUE(ReadCounts(ReadFileAt(folder + "/electa.dat"), counts));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(counts[i], expected[i]) << "choice " << i + 1;
  const std::string voter_list = ReadFileAt(folder + "/electa.usr");
  std::set<std::string> names;
  std::istringstream list(voter_list);
  for (std::string line; std::getline(list, line);)
    names.insert(line);
  // The two checks differ: ten lines with one name twice pass the line count but give only nine
  // names.
  EXPECT_EQ(names.size(), size_t(doors));
  EXPECT_EQ(CountLines(voter_list), doors);
  std::printf("load: %d doors voting at once, all ended %.3f s after the votes\n", doors, seconds);
}

}  // namespace
}  // namespace electa::testing
