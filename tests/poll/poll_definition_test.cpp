/*
 * Checks how raw vote counts become the percentages, results lines and bulletin a caller sees.
 * Counts pass through TotalVotes and PercentsShown before ResultsLines lays them out, while
 * BulletinText takes the raw counts and works out its own figures. Widths are measured only after
 * the colour codes are removed, since those take no room on the screen. The tests share no state
 * and build their polls in memory.
 */
#include "poll/poll_definition.h"

#include <gtest/gtest.h>

#include <string>

#include "poll/bulletin.h"
#include "poll/run_poll.h"

namespace electa::poll {
namespace {

// What a results line shows, its colour codes taken out.
std::string Visible(std::string line) {
  // A code is four characters, such as @X0B, so "VOSK:@X0B 75%" becomes "VOSK: 75%".
  for (size_t at; (at = line.find("@X")) != std::string::npos;)
    line.erase(at, 4);
  return line;
}

// A poll of the tests' own with `count` choices named `name` and a number.
Poll PollOf(int count, const std::string& name) {
  Poll poll;
  poll.own = true;
  poll.title_after_board_name = " Test Poll";
  poll.question = "Which one?";
  poll.ballot_prompt = "Pick: ";
  for (int i = 0; i < count; ++i) {
    const std::string n = name + std::to_string(i + 1);
    // Keys run from '1' and stay digits only up to nine choices, the most used here.
    poll.choices.push_back({char('1' + i), n, n, n});
  }
  return poll;
}

TEST(PollDefinitionTest, PercentagesRoundHalvesToEvenAsTheDoorsOwnPoll) {
  struct Case {
    Counts counts, percents;
  };
  // Shown percentages need not add up to 100: eight equal votes give 12 each, 96 in all. The half
  // vote shows as 0 yet still counts in the total, as 2 of 2.5 is 80.
  const Case cases[] = {
      {{3, 1, 0, 0}, {75, 25, 0, 0}},
      {{1, 1, 1, 0}, {33, 33, 33, 0}},
      {{1, 0, 0, 7}, {12, 0, 0, 88}},  // 12.5 and 87.5
      {{3, 5}, {38, 62}},              // 37.5 and 62.5
      {{0.5f, 2}, {0, 80}},            // below 1 shows 0
      {{1, 1, 1, 1, 1, 1, 1, 1}, {12, 12, 12, 12, 12, 12, 12, 12}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PercentsShown(c.counts, TotalVotes(c.counts)), c.percents);
}

// The door's own poll keeps its one results line, byte for byte.
TEST(PollDefinitionTest, TheDoorsOwnResultsLineIsOneLine) {
  EXPECT_EQ(BuildResultsLine({75, 25, 0, 0}, 4),
            "VOSK:@X0B 75%@X0F  Marrick:@X0B 25%@X0F  Delma:@X0B 0%@X0F  Undecided:@X0B 0%@X0F"
            "  Total Votes:@X0B 4");
  EXPECT_EQ(ResultsLines(DefaultPoll(), {75, 25, 0, 0}, 4).size(), 1u);
}

TEST(PollDefinitionTest, APollFilesStandingIsLaidOutWithinTheScreenNeverSplittingAChoice) {
  struct Case {
    int choices;
    std::string name;
    size_t lines;
  };
  // With 38 x's a choice such as "x...x1: 11%" takes 44 columns, so two with their gap need 90 and
  // cannot share a line, while the last still has room for the total.
  const Case cases[] = {
      {3, "Short", 1},
      {5, "A", 1},
      {9, "Choice", 2},
      {9, std::string(38, 'x'), 9},  // one choice a line, the total beside the last
      {2, std::string(40, 'y'), 2},
  };
  for (const Case& c : cases) {
    const Poll poll = PollOf(c.choices, c.name);
    const Counts counts(size_t(c.choices), 1);
    const float total = TotalVotes(counts);
    const std::vector<std::string> lines = ResultsLines(poll, PercentsShown(counts, total), total);
    EXPECT_EQ(lines.size(), c.lines) << c.name;
    std::string all;
    for (const std::string& line : lines) {
      EXPECT_LE(Visible(line).size(), kResultsWidth) << line;
      EXPECT_FALSE(line.starts_with(" ")) << line;
      // A line break replaces the two blanks between choices, so they are put back here.
      all += (all.empty() ? "" : "  ") + line;
    }
    // Joined again, the lines are the one line the door's own poll would show.
    Poll one_line = poll;
    one_line.own = false;
    EXPECT_EQ(all, ResultsLines(one_line, PercentsShown(counts, total), total).front());
  }
}

TEST(PollDefinitionTest, TheBulletinHasEveryChoiceWithItsCountPercentageAndBar) {
  const Poll poll = PollOf(3, "Name");
  const std::string text = BulletinText(poll, "My BBS", {1, 3, 0}, false);
  EXPECT_TRUE(text.starts_with("\x1B[0;1;37mMy BBS Test Poll\r\n\r\n\x1B[0;1;33mWhich one?\r\n"));
  // The bar is 30 cells: 25% is 7.5, drawn as 8 filled and 22 empty. Below, 75% is 22.5 and gives
  // 23, so halves do not go to even as in the percentages.
  EXPECT_NE(text.find("Name1  \x1B[0;1;36m1   25%  \x1B[0;1;34m" + std::string(8, '\xDB') +
                      "\x1B[0;34m" + std::string(22, '\xB0') + "\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("Name2  \x1B[0;1;36m3   75%  \x1B[0;1;34m" + std::string(23, '\xDB')),
            std::string::npos);
  EXPECT_NE(text.find("Name3  \x1B[0;1;36m0    0%  \x1B[0;1;34m\x1B[0;34m" +
                      std::string(kBulletinBarWidth, '\xB0')),
            std::string::npos);
  EXPECT_NE(text.find("Total votes: \x1B[0;1;36m4\r\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\x1B[0m"));
  EXPECT_EQ(text.find(kClosedLine), std::string::npos);
  // Every line fits the screen.
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    std::string line = text.substr(start, end - start);
    // An escape sequence runs from \x1B through its closing 'm', hence the + 1.
    for (size_t at; (at = line.find('\x1B')) != std::string::npos;)
      line.erase(at, line.find('m', at) - at + 1);
    EXPECT_LT(line.size(), 80u) << line;
  }
  EXPECT_NE(BulletinText(poll, "My BBS", {1, 3, 0}, true).find(kClosedLine), std::string::npos);
}

}  // namespace
}  // namespace electa::poll
