/*
 * Adds the other boards' counts choice by choice; a choice missing there keeps this board's count.
 */
#include "poll/network_part.h"

namespace electa::poll {

Counts WithOtherBoards(const Counts& counts, const NetworkPart* network) {
  if (!network) return counts;
  Counts sum = counts;
  for (size_t i = 0; i < sum.size() && i < network->others.size(); ++i)
    sum[i] += network->others[i];
  return sum;
}

}  // namespace electa::poll
