/*
 * Holds the built-in poll and turns a tally into the standing: counts are totalled, made
 * percentages of that total, then laid out with it as text. Ballot answers and closing days are
 * judged here too. Counts, percentages and choices share one order, matched by index alone.
 */
#include "poll/poll_definition.h"

#include "runtime/arithmetic.h"
#include "runtime/number_text.h"
#include "runtime/rounding.h"

namespace electa::poll {

const Poll& DefaultPoll() {
  static const Poll kPoll = [] {
    Poll poll;
    poll.title_after_board_name = kTitleAfterBoardName;
    poll.question = kQuestion;
    poll.ballot_prompt = kBallotPrompt;
    poll.choices = {
        {'1', "VOSK", "VOSK", "VOSK"},
        {'2', "MARRICK", "MARRICK", "Marrick"},
        {'3', "DELMA", "DELMA", "Delma"},
        {'4', "Undecided", "UNDECIDED", "Undecided"},
    };
    poll.thanks = kThanks;
    poll.last_line = kLastLine;
    return poll;
  }();
  return kPoll;
}

std::string BallotKeys(const Poll& poll) {
  std::string keys;
  for (const Choice& choice : poll.choices)
    keys += choice.key;
  return keys;
}

int ChoiceForAnswer(const std::string& answer, const Poll& poll) {
  for (size_t i = 0; i < poll.choices.size(); ++i) {
    // The whole answer must match, so "12" or an empty one gives 0 and the ballot asks again.
    if (answer == std::string(1, poll.choices[i].key)) return int(i) + 1;
  }
  return 0;
}

float TotalVotes(const Counts& counts) {
  float total = counts.empty() ? 0 : counts[0];
  for (size_t i = 1; i < counts.size(); ++i)
    total += counts[i];
  return total;
}

Counts PercentsShown(const Counts& counts, float total) {
  Counts percents(counts.size(), 0);
  for (size_t i = 0; i < counts.size(); ++i) {
    // Also keeps a tally of zeros from being divided by its zero total.
    if (counts[i] < 1) continue;
    const float share = runtime::Divide(counts[i], total);
    const float percent = share * 100.0f;
    // Each share is rounded alone, so the sum may miss 100: three equal counts show 33 each.
    percents[i] = float(runtime::CInt(percent));
  }
  return percents;
}

std::vector<std::string> ResultsLines(const Poll& poll, const Counts& percents, float total) {
  struct Piece {
    std::string text;
    size_t visible;
  };
  std::vector<Piece> pieces;
  for (size_t i = 0; i < poll.choices.size(); ++i) {
    const std::string& name = poll.choices[i].results_name;
    const std::string number = runtime::Str(percents[i]);
    // The width leaves out the @X colour codes: VOSK with " 45" takes 4 + 1 + 3 + 1 = 9 columns.
    pieces.push_back({name + ":@X0B" + number + "%@X0F", name.size() + 1 + number.size() + 1});
  }
  const std::string total_text = runtime::Str(total);
  pieces.push_back({"Total Votes:@X0B" + total_text, 12 + total_text.size()});

  std::vector<std::string> lines(1);
  size_t width = 0;
  for (const Piece& piece : pieces) {
    const bool first = width == 0;
    // A piece wider than the limit stays whole; testing first avoids an empty line before it.
    if (poll.own && !first && width + 2 + piece.visible > kResultsWidth) {
      lines.emplace_back();
      width = 0;
    }
    if (width > 0) {
      lines.back() += "  ";
      width += 2;
    }
    lines.back() += piece.text;
    width += piece.visible;
  }
  return lines;
}

bool ClosedOn(const Poll& poll, const std::string& date) {
  if (poll.closes == 0 || date.size() != 10) return false;
  const int month = std::stoi(date.substr(0, 2));
  const int day = std::stoi(date.substr(3, 2));
  const int year = std::stoi(date.substr(6, 4));
  // Year first makes number order calendar order; the closing day itself already counts as closed.
  return year * 10000 + month * 100 + day >= poll.closes;
}

}  // namespace electa::poll
