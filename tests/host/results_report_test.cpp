/*
 * Checks how a board folder's tally and voter files become a Standing, and how a Standing is
 * printed as text and as JSON. The reading tests fill a temporary folder, call ReadStanding on it
 * and compare the numbers or the error. The printing test sets a Standing by hand, so it needs no
 * files and does not depend on the reader.
 */
#include "host/command_line/results_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "harness/scenario.h"

namespace electa::host {
namespace {

class ResultsReportTest : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // ReadStanding opens it.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_.File(name), std::ios::binary) << bytes;
  }
  // Empties the folder for the next case.
  void EmptyFolder() {
    // The folder goes too and is made again at the same path. Without this, ELECTA.dat and
    // electa.dat from different cases could lie side by side and leave it unclear which was read.
    std::filesystem::remove_all(folder_.path());
    std::filesystem::create_directory(folder_.path());
  }

  const testing::TempFolder folder_;
};

TEST_F(ResultsReportTest, CountsAndPercentagesAsTheDoorShowsThem) {
  struct Case {
    const char* name;
    std::string tally_file, tally, voter_file, voters;
    std::vector<float> counts, percents;
    float total;
    long voter_count;
  };
  // Percentages are whole numbers, rounded one by one: 1 of 8 is 12.5 and becomes 12, 7 of 8 is
  // 87.5 and becomes 88, and three thirds give 33 each, 99 in all. Voters are counted as items,
  // not lines: SMITH, JOHN is two and the quoted name one, hence 3.
  const Case cases[] = {
      {"no files: an empty poll", "", "", "", "", {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0},
      {"three of four",
       "ELECTA.dat",
       " 3\r\n 1\r\n 0\r\n 0\r\n",
       "ELECTA.USR",
       "ANN\r\nBOB\r\nCY\r\nDEE\r\n",
       {3, 1, 0, 0},
       {75, 25, 0, 0},
       4,
       4},
      {"halves to even",
       "electa.dat",
       " 1\r\n 0\r\n 0\r\n 7\r\n",
       "",
       "",
       {1, 0, 0, 7},
       {12, 0, 0, 88},
       8,
       0},
      {"thirds, names in other cases",
       "Electa.DAT",
       " 1\r\n 1\r\n 1\r\n 0\r\n",
       "electa.usr",
       "ANN\r\n  BOB\r\n",
       {1, 1, 1, 0},
       {33, 33, 33, 0},
       3,
       2},
      {"items across lines, words after numbers, a blank line at the end",
       "ELECTA.dat",
       "1,2,3,4 votes\r\n\r\n",
       "",
       "",
       {1, 2, 3, 4},
       {10, 20, 30, 40},
       10,
       0},
      {"a name with a comma reads as two items",
       "",
       "",
       "ELECTA.USR",
       "SMITH, JOHN\r\n\"DOE, JANE\"\r\n",
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       0,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmptyFolder();
    if (!c.tally_file.empty()) Write(c.tally_file, c.tally);
    if (!c.voter_file.empty()) Write(c.voter_file, c.voters);
    const Result<Standing> standing = ReadStanding(folder_.path());
    ASSERT_TRUE(standing.ok()) << standing.message();
    EXPECT_EQ(standing->counts, c.counts);
    EXPECT_EQ(standing->percents, c.percents);
    EXPECT_EQ(standing->total, c.total);
    EXPECT_EQ(standing->voters, c.voter_count);
  }
}

TEST_F(ResultsReportTest, TalliesTheDoorCouldNotReadAreErrors) {
  struct Case {
    const char* name;
    std::string tally;  // empty: ELECTA.dat is a folder
    std::string message;
  };
  // A CR ends a line and a lone LF does not, so four counts parted by LF read as one. 1 and -1 add
  // up to 0, which leaves a count to be divided by zero, and 1E+39 is past the largest float,
  // about 3.4E+38.
  const Case cases[] = {
      {"three lines", " 3\r\n 1\r\n 0\r\n", "the tally holds 3 counts, the poll has 4 choices"},
      {"lines ended by line feeds alone", " 3\n 1\n 0\n 0\n",
       "the tally holds 1 count, the poll has 4 choices"},
      {"a fifth count", " 3\r\n 1\r\n 0\r\n 0\r\n 2\r\n",
       "the tally holds 5 counts, the poll has 4 choices"},
      {"a count that is no number", " 3\r\nabc\r\n 0\r\n 0\r\n",
       "count 2 of the tally, \"abc\", is no number"},
      {"a total of 0 with a count above 0", " 1\r\n-1\r\n 0\r\n 0\r\n",
       "the door cannot show this tally (Division by zero)"},
      {"a count past single precision", " 1E+39\r\n 0\r\n 0\r\n 0\r\n",
       "the door cannot show this tally (Overflow)"},
      {"a folder where the tally should be", "", "is a folder, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmptyFolder();
    if (c.tally.empty()) {
      std::filesystem::create_directory(folder_.File("ELECTA.dat"));
    } else {
      Write("ELECTA.dat", c.tally);
    }
    const Result<Standing> standing = ReadStanding(folder_.path());
    ASSERT_FALSE(standing.ok());
    const std::string& error = standing.message();
    // Only a part is looked for, since the message also carries the file's name, checked next.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_NE(error.find("ELECTA.dat"), std::string::npos) << "names the file: " << error;
  }
  const Result<Standing> missing = ReadStanding(folder_.path() + "/no such folder");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.message(), folder_.path() + "/no such folder: no such folder");
}

TEST_F(ResultsReportTest, TextAndJsonForms) {
  Standing standing;
  standing.counts = {3, 1, 0, 0};
  standing.percents = {75, 25, 0, 0};
  standing.total = 4;
  standing.voters = 4;
  auto blocks = [](int n) {
    std::string bar;
    for (int i = 0; i < n; ++i)
      bar += "\u2588";
    return bar;
  };
  // A bar has 40 blocks for 100 percent, so 75 gives 30 and 25 gives 10. Names are padded to the
  // longest, Undecided, and a row with an empty bar ends at its percent sign without trailing
  // spaces.
  const std::string lines[] = {
      "VOSK       3  75%  " + blocks(30),
      "MARRICK    1  25%  " + blocks(10),
      "DELMA      0   0%",
      "Undecided  0   0%",
      "Total votes: 4",
      "Voters: 4",
  };
  std::string expected;
  for (const std::string& line : lines)
    expected += line + "\n";
  EXPECT_EQ(StandingText(standing), expected);
  EXPECT_EQ(StandingJson(standing),
            "{\"choices\": [{\"name\": \"VOSK\", \"count\": 3, \"percent\": 75}, "
            "{\"name\": \"MARRICK\", \"count\": 1, \"percent\": 25}, "
            "{\"name\": \"DELMA\", \"count\": 0, \"percent\": 0}, "
            "{\"name\": \"Undecided\", \"count\": 0, \"percent\": 0}], "
            "\"total\": 4, \"voters\": 4}\n");
  // Fractions and large counts keep a form that JSON reads.
  standing.counts = {2.5f, 1e20f, 0, 0};
  // The comma in each search text marks the number's end, so extra digits after 2.5 or 1e+20 would
  // fail.
  const std::string json = StandingJson(standing);
  EXPECT_NE(json.find("\"count\": 2.5,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"count\": 1e+20,"), std::string::npos) << json;
}

}  // namespace
}  // namespace electa::host
