/*
 * Writes small poll files to a temporary folder, reads them with ReadPollFile and checks either
 * the poll that results or the exact words of the refusal. The fixture's Read passes the result to
 * Take, which leaves the poll in poll_ or the message in error_ for the test to compare. Inputs
 * are put together from short pieces of text, and the number of lines in those pieces fixes the
 * line number a refusal must name.
 */
#include "host/poll_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "harness/scenario.h"

namespace electa::host {
namespace {

// A poll of the tests' own, with three choices.
const char kGoodPoll[] =
    "# the club's poll\n"
    "title = Club Poll\r\n"
    "  question =  Where shall we meet?  \n"
    "\n"
    "prompt = Your pick:\n"
    "choice = Café Müller\n"
    "choice = the park\n"
    "choice = Nowhere, stay #home\n";

class PollFileTest : public ::testing::Test {
 protected:
  bool Read(const std::string& bytes) {
    folder_.WriteFile("club.poll", bytes);
    return Take(ReadPollFile(folder_.File("club.poll")));
  }
  // Keeps the poll read, or the failure's words.
  bool Take(Result<poll::Poll> read) {
    // Cleared on success, so an old message cannot pass for a new one. poll_ changes only on
    // success: after a refusal it still holds the last poll read.
    error_ = read.ok() ? std::string() : read.message();
    if (read.ok()) poll_ = std::move(*read);
    return read.ok();
  }
  testing::TempFolder folder_;
  poll::Poll poll_;
  std::string error_;
};

TEST_F(PollFileTest, TextsComeInCodePage437AndChoicesInBallotOrder) {
  ASSERT_TRUE(Read(kGoodPoll)) << error_;
  EXPECT_TRUE(poll_.own);
  // The title gains a space in front and the prompt one behind, while the question is trimmed at
  // both ends. The title's line ends in CR LF, so the CR has to go too.
  EXPECT_EQ(poll_.title_after_board_name, " Club Poll");
  EXPECT_EQ(poll_.question, "Where shall we meet?");
  EXPECT_EQ(poll_.ballot_prompt, "Your pick: ");
  ASSERT_EQ(poll_.choices.size(), 3u);
  EXPECT_EQ(poll_.choices[0].key, '1');
  EXPECT_EQ(poll_.choices[0].name, "Caf\x82 M\x81ller");
  EXPECT_EQ(poll_.choices[0].ballot_name, "CAF\x90 M\x9ALLER");  // in capitals
  EXPECT_EQ(poll_.choices[0].results_name, "Caf\x82 M\x81ller");
  EXPECT_EQ(poll_.choices[2].key, '3');
  EXPECT_EQ(poll_.choices[2].name, "Nowhere, stay #home");
  EXPECT_EQ(poll_.closes, 0);
  EXPECT_TRUE(poll_.art.empty());
  EXPECT_EQ(poll::BallotKeys(poll_), "123");
}

TEST_F(PollFileTest, AClosingDayIsKeptAndComparedWithTheClocksDate) {
  ASSERT_TRUE(Read(std::string(kGoodPoll) + "closes = 2028-02-29\n")) << error_;
  // The day is packed as year * 10000 + month * 100 + day, here 20280000 + 200 + 29, so a later
  // day is a larger number. The poll is closed from that day itself, not from the day after.
  EXPECT_EQ(poll_.closes, 20280229);
  EXPECT_FALSE(poll::ClosedOn(poll_, "02-28-2028"));
  EXPECT_TRUE(poll::ClosedOn(poll_, "02-29-2028"));
  EXPECT_TRUE(poll::ClosedOn(poll_, "01-01-2029"));
  EXPECT_FALSE(poll::ClosedOn(poll::DefaultPoll(), "01-01-2099"));
}

TEST_F(PollFileTest, ArtIsReadBesideThePollFileWithoutItsSauceRecord) {
  // 7 + 121 bytes make the 128 of a SAUCE record. Byte 104 counts the comment lines, so a block of
  // 5 + 64 bytes before the record has to go as well.
  std::string sauce = "SAUCE00" + std::string(121, ' ');
  sauce[104] = 1;  // one comment line before it
  // The literal is broken after \x1A because a hex escape takes in the hex digits that follow it:
  // joined to COMNT, it would swallow the C.
  const std::string art =
      "\x1B[1;31m\xDB\xDB\r\n\x1B[0m\xB0 x\n\x1A"
      "COMNT" +
      std::string(64, 'c') + sauce;
  folder_.WriteFile("club.ans", art);
  ASSERT_TRUE(Read(std::string(kGoodPoll) + "art = club.ans\n")) << error_;
  EXPECT_EQ(poll_.art, (std::vector<std::string>{"\x1B[1;31m\xDB\xDB", "\x1B[0m\xB0 x"}));
  // A SAUCE record without the end-of-file mark before it goes too.
  EXPECT_EQ(ArtLines("row\r\n" + sauce), std::vector<std::string>{"row"});
}

TEST_F(PollFileTest, AFileTheDoorCannotUseIsRefusedWithItsLineAndWhy) {
  const std::string head = "title = T\nquestion = Q\nprompt = P\n";
  const std::string two = "choice = a\nchoice = b\n";
  std::string ten;
  for (int i = 0; i < 10; ++i)
    ten += "choice = c" + std::to_string(i) + "\n";
  struct Case {
    std::string file;
    std::string error;  // after "PATH:"
  };
  const Case cases[] = {
      {head + two + "colour = red\n",
       "6: unknown key colour (title, question, prompt, choice, closes, art)"},
      {head + "choice = a\n", "4: a poll has 2 to 9 choices, this one 1"},
      {head + ten, "13: more than 9 choices"},
      {"question = Q\nprompt = P\n" + two, "4: no title = line"},
      {head + two + "title = again\n", "6: title is given twice"},
      {head + two + "just words\n", "6: expected KEY = VALUE"},
      {head + "choice =\n" + two, "4: choice has no value"},
      {head + two + "closes = 2027-02-29\n", "6: closes is a day as YYYY-MM-DD, e.g. 2027-03-31"},
      {head + two + "closes = 31.03.2027\n", "6: closes is a day as YYYY-MM-DD, e.g. 2027-03-31"},
      {head + "choice = " + std::string(41, 'x') + "\n" + two,
       "4: choice is 41 columns wide, at most 40 fit"},
      {"title = " + std::string(61, 't') + "\n", "1: title is 61 columns wide, at most 60 fit"},
      {head + "choice = \xE2\x82\xAC uro\n" + two,  // the euro sign
       "4: the character \xE2\x82\xAC cannot be shown in code page 437"},
      {head + "choice = \xC3\x28\n" + two, "4: not UTF-8 text"},
      {head + "choice = \xC0\xAF\n" + two, "4: not UTF-8 text"},  // an overlong slash
      {head + "choice = a\tb\n" + two, "4: a control character cannot be shown"},
      // A C1 control (here CSI) is named by its number, never written raw.
      {head +
           "choice = a\xC2\x9B"
           "2J\n" +
           two,
       "4: a control character (U+009B) cannot be shown"},
      {head + "choice = me@home\n" + two, "4: an @ would be read as a colour code or a macro"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Read(c.file)) << c.file;
    EXPECT_EQ(error_, folder_.File("club.poll") + ":" + c.error) << c.file;
  }
}

TEST_F(PollFileTest, ArtAndFilesThatCannotBeUsedAreRefused) {
  const std::string poll_path = folder_.File("club.poll");
  // Holds a real file for the ../ case to name, so that its refusal comes from the name and not
  // from a file that is missing.
  const testing::TempFolder data;  // beside the poll's folder
  folder_.WriteFile("at.ans", "mail me@home\r\n");
  folder_.WriteFile("empty.ans",
                    "\x1A"
                    "SAUCE");
  struct Case {
    std::string art;
    std::string error;
  };
  // kGoodPoll has eight lines, which puts the art line at 9. Where the art file itself is at fault
  // its path follows that number; a name that is refused gets no path.
  const Case cases[] = {
      {"missing.ans",
       poll_path + ":9: " + folder_.File("missing.ans") + ": No such file or directory"},
      {"at.ans", poll_path + ":9: " + folder_.File("at.ans") +
                     ": line 1 holds an @, which would be read as a colour code or a macro"},
      {"empty.ans", poll_path + ":9: " + folder_.File("empty.ans") + ": the art is empty"},
      {"sub", poll_path + ":9: " + folder_.File("sub") + ": not a regular file"},
      // The art lies in the poll file's folder: a name that leaves it is refused unread.
      {folder_.File("at.ans"),
       poll_path + ":9: art names a file in the poll file's folder, not an absolute path"},
      {"../" + data.path().substr(data.path().rfind('/') + 1) + "/secret",
       poll_path + ":9: art names a file in the poll file's folder, not one above it"},
      {"sub/../../secret",
       poll_path + ":9: art names a file in the poll file's folder, not one above it"},
  };
  std::filesystem::create_directory(folder_.File("sub"));
  data.WriteFile("secret", "the board's secret\r\n");
  for (const Case& c : cases) {
    EXPECT_FALSE(Read(std::string(kGoodPoll) + "art = " + c.art + "\n")) << c.art;
    EXPECT_EQ(error_, c.error);
  }
  // With the poll file itself unusable there is no line to blame, so the message is the path and
  // the reason without a number.
  EXPECT_FALSE(Take(ReadPollFile(folder_.path())));
  EXPECT_EQ(error_, folder_.path() + ": not a regular file");
  EXPECT_FALSE(Take(ReadPollFile(folder_.File("none.poll"))));
  EXPECT_EQ(error_, folder_.File("none.poll") + ": No such file or directory");
  mkfifo(folder_.File("fifo").c_str(), 0600);  // read without waiting for a writer
  EXPECT_FALSE(Take(ReadPollFile(folder_.File("fifo"))));
  EXPECT_EQ(error_, folder_.File("fifo") + ": not a regular file");
}

}  // namespace
}  // namespace electa::host
