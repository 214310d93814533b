// The poll itself: its question, its four choices with their keys and names, its two data
// files and the rule by which a choice's share is shown. The door's screens, its data files
// and `electa --results` all take it from here; another question is a change to this file.
#pragma once

#include <array>
#include <string>

namespace electa::poll {

struct Choice {
  char key;                  // what the caller types at the ballot
  const char* name;          // as the standing names it
  const char* ballot_name;   // on the ballot, after the key and "> "
  const char* results_name;  // in the title screen's results line
};

constexpr int kChoices = 4;
// In the order of the tally's lines.
inline constexpr std::array<Choice, kChoices> kChoiceList = {{
    {'1', "VOSK", "VOSK", "VOSK"},
    {'2', "MARRICK", "MARRICK", "Marrick"},
    {'3', "DELMA", "DELMA", "Delma"},
    {'4', "Undecided", "UNDECIDED", "Undecided"},
}};

// The screens' texts.
constexpr const char* kTitleAfterBoardName = " President Election Poll";
constexpr const char* kQuestion = "Cast your vote for one of the following candidates:";
constexpr const char* kBallotPrompt = "Enter candidates number: ";
constexpr const char* kThanks = "                          Thanks you for your vote!";
constexpr const char* kLastLine = "                   The results will be updated each log-on!";

// The data files in the door's working folder: the voter list (one caller's full name in
// capitals per line, in order of voting) and the tally (one count per choice, a line each).
// Each is tested for by the first name and opened by the second, as the door always has.
constexpr const char* kVoterListName = "ELECTA.USR";
constexpr const char* kVoterListFile = "electa.usr";
constexpr const char* kTallyName = "ELECTA.dat";
constexpr const char* kTallyFile = "electa.dat";
// The door's own lock over both, which only those who may write it can open.
constexpr const char* kVotersLockFile = "electa.lck";

using Counts = std::array<float, kChoices>;

// The keys the ballot takes: "1234".
std::string BallotKeys();
// The choice whose key the answer is, 1 to kChoices; 0 for any other answer.
int ChoiceForAnswer(const std::string& answer);
// The counts added in order, in single precision.
float TotalVotes(const Counts& counts);
// The percentage each choice shows: count / total and then x 100 in single precision, made
// whole through a 16-bit integer with halves to the even neighbour; 0 for a count below 1.
Counts PercentsShown(const Counts& counts, float total);

}  // namespace electa::poll
