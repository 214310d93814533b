/*
 * Maps ballot answers to choice numbers and counts to shown percentages, both in kChoiceList
 * order.
 */
#include "poll/poll_definition.h"

#include "runtime/arithmetic.h"
#include "runtime/rounding.h"

namespace electa::poll {

std::string BallotKeys() {
  std::string keys;
  for (const Choice& choice : kChoiceList)
    keys += choice.key;
  return keys;
}

int ChoiceForAnswer(const std::string& answer) {
  for (int i = 0; i < kChoices; ++i) {
    // The whole answer must match: "2" gives 2, "12" or an empty answer 0.
    if (answer == std::string(1, kChoiceList[size_t(i)].key)) return i + 1;
  }
  return 0;
}

float TotalVotes(const Counts& counts) {
  float total = counts[0];
  for (size_t i = 1; i < counts.size(); ++i)
    total += counts[i];
  return total;
}

Counts PercentsShown(const Counts& counts, float total) {
  Counts percents{};
  for (size_t i = 0; i < counts.size(); ++i) {
    // Also keeps an all-zero tally from dividing by its zero total.
    if (counts[i] < 1) continue;
    const float share = runtime::Divide(counts[i], total);
    const float percent = share * 100.0f;
    // 1 vote of 8 is 12.5, shown as 12; 3 of 8 is 37.5, shown as 38.
    percents[i] = float(runtime::CInt(percent));
  }
  return percents;
}

}  // namespace electa::poll
