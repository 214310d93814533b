// The poll itself: its question, its choices with their keys and names, its two data files
// and the rule by which a choice's share is shown. The door's screens, its data files and
// `electa --results` all take it from here. The door's own poll is DefaultPoll(); a sysop's
// poll file (read by the host, texts already in code page 437) gives another in its place.
#pragma once

#include <string>
#include <vector>

namespace electa::poll {

struct Choice {
  char key;                  // what the caller types at the ballot
  std::string name;          // as the standing names it
  std::string ballot_name;   // on the ballot, after the key and "> "
  std::string results_name;  // in the title screen's results line
};

struct Poll {
  std::string title_after_board_name;  // the title line is the board's name and this
  std::string question;                // above the ballot's choices
  std::string ballot_prompt;
  std::vector<Choice> choices;  // in the order of the tally's lines, keys "1" on
  std::string thanks;           // after a stored vote
  std::string last_line;        // before the door closes
  // A poll file's poll: its tally must hold one count per choice, its results line is laid
  // out within the screen, and it may close and bring art of its own.
  bool own = false;
  int closes = 0;                // from this day on (year * 10000 + month * 100 + day) no ballot
  std::vector<std::string> art;  // ANSI lines in place of the built-in art; empty: that art
  std::string art_file;          // the host file the art was read from, for the host's checks
};

// The door's own poll: the election, four choices.
const Poll& DefaultPoll();

// Its texts, for DefaultPoll and for what must stay as it always was.
constexpr const char* kTitleAfterBoardName = " President Election Poll";
constexpr const char* kQuestion = "Cast your vote for one of the following candidates:";
constexpr const char* kBallotPrompt = "Enter candidates number: ";
constexpr const char* kThanks = "                          Thanks you for your vote!";
constexpr const char* kLastLine = "                   The results will be updated each log-on!";
constexpr int kChoices = 4;
// A poll file's poll thanks its voter in words of its own.
constexpr const char* kPollFileThanks = "                            Thank you for your vote!";
// The most choices a poll may have: one key each, 1 to 9.
constexpr int kMostChoices = 9;
// A poll file's closed poll says so in place of the ballot.
constexpr const char* kClosedLine = "This poll has closed.";

// The data files in the door's working folder: the voter list (one caller's full name in
// capitals per line, in order of voting) and the tally (one count per choice, a line each).
// Each is tested for by the first name and opened by the second, as the door always has.
constexpr const char* kVoterListName = "ELECTA.USR";
constexpr const char* kVoterListFile = "electa.usr";
constexpr const char* kTallyName = "ELECTA.dat";
constexpr const char* kTallyFile = "electa.dat";
// The door's own lock over both, which only those who may write it can open.
constexpr const char* kVotersLockFile = "electa.lck";

using Counts = std::vector<float>;

// The keys the ballot takes: "1234" for the door's own poll.
std::string BallotKeys(const Poll& poll = DefaultPoll());
// The choice whose key the answer is, 1 to the number of choices; 0 for any other answer.
int ChoiceForAnswer(const std::string& answer, const Poll& poll = DefaultPoll());
// The counts added in order, in single precision.
float TotalVotes(const Counts& counts);
// The percentage each choice shows: count / total and then x 100 in single precision, made
// whole through a 16-bit integer with halves to the even neighbour; 0 for a count below 1.
Counts PercentsShown(const Counts& counts, float total);

// The standing in the results line's form: "Name:@X0B NN%@X0F" per choice, two blanks
// between them, then "Total Votes:@X0B N". The door's own poll has it on one line; a poll
// file's is laid out on as many lines of at most kResultsWidth visible columns as it needs,
// a choice never split.
std::vector<std::string> ResultsLines(const Poll& poll, const Counts& percents, float total);
constexpr size_t kResultsWidth = 78;

// Whether a poll closed by `closes` is closed on the day `date` ("mm-dd-yyyy", the clock's).
bool ClosedOn(const Poll& poll, const std::string& date);

}  // namespace electa::poll
