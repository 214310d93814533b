// The poll's two data files in the door's working folder (named in poll_definition.h): the
// voter list and the tally.
#pragma once

#include <functional>
#include <string>

#include "poll/poll_definition.h"

namespace electa::terminal {
struct Door;
}

namespace electa::poll {

struct Tally {
  std::vector<std::string> texts;  // the lines as read
  Counts counts;
};
// One "0" and one count 0 per choice: the tally before the first vote.
Tally EmptyTally(const Poll& poll = DefaultPoll());

// The tally from the file's items as `next_item` reads them one after another: the door
// reads through its file channel, `--results` from the file's bytes, both by this rule.
// Where `at_end` tells whether the file is read to its end, every item is read: a tally with
// another number of counts than the poll has choices (blank lines at its end aside), or with
// a count that is no number, is an UnusableTally, never read as this poll's (written back,
// it would lose the counts it holds). Without `at_end`, fewer items than choices is the
// reader's error 62.
Tally ReadTally(const std::function<std::string()>& next_item, const Poll& poll = DefaultPoll(),
                const std::function<bool()>& at_end = {});
// Another poll's tally, or a damaged one: `why` says what it holds, "the tally holds 5 counts,
// the poll has 4 choices; it is left as it is".
struct UnusableTally {
  std::string why;
};

// Whether `user_name` is listed; the whole file is always read.
bool HasVoted(terminal::Door& door, const std::string& user_name);
// The counts; a missing file gives zeros. Fewer items than choices is an error 62.
Tally LoadTally(terminal::Door& door, const Poll& poll = DefaultPoll());
// What storing a vote came to.
struct StoredVote {
  bool stored = false;            // the vote counts (also when another node had listed the caller)
  bool listed_meanwhile = false;  // another node listed the caller first: nothing was added
  Tally tally;                    // the tally as stored
  std::string failure;            // why it was not: "PATH: reason"
  bool unusable_tally = false;    // the tally is another poll's or damaged: the poll cannot run
};

// Records one vote for `choice` (1 to the poll's choices) by `user_name`. Under an exclusive lock
// on the door's own lock file (kVotersLockFile) the tally is read afresh, so votes cast meanwhile
// on other nodes are never lost; a caller listed meanwhile by another node is not counted twice.
// The lock is tried for at most kLockPatience seconds while the PC runs on; a lost carrier
// meanwhile ends the door. The new tally is made and on the disk beside the old one, then the name
// is appended, then the new tally takes the old one's place: a failure at any step leaves the tally
// and the list as they were (an append is taken back), and a listed caller without a counted vote
// comes only from a door killed in the instant between the last two steps.
StoredVote StoreVote(terminal::Door& door, const std::string& user_name, int choice,
                     const Poll& poll = DefaultPoll());
constexpr int kLockPatience = 10;  // seconds, as DOS retries a sharing conflict

// The first of the two data files that the door could not store a vote in, or the folder
// where a missing one cannot be made ("PATH: reason"); empty when a vote can be stored.
std::string UnwritablePollFile(terminal::Door& door);

// The caller's name as the voter list holds it, without the quotes a comma needs.
std::string ListedName(const std::string& user_name);

// The form in which a name is written to the voter list so that reading it back returns the
// name whole: capitals, control characters as blanks, double quotes as apostrophes, blanks
// at the ends dropped, and the whole name in double quotes when it holds a comma.
std::string VoterListLine(const std::string& user_name);
// The standard number text with one leading blank for 0 or more: the tally's line form.
std::string CountText(float count);

}  // namespace electa::poll
