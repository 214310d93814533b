#include "poll/poll_files.h"

#include <algorithm>

#include "door/door_startup.h"
#include "door/drop_file_message.h"
#include "platform/dos.h"
#include "platform/dos_path.h"
#include "platform/machine.h"
#include "runtime/file_channels.h"
#include "runtime/file_commands.h"
#include "runtime/number_rule.h"
#include "runtime/number_text.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/output_engine.h"

namespace electa::poll {
namespace {

using runtime::FileMode;

constexpr int kChannel = 1;
constexpr int kLockChannel = 2;

bool Exists(terminal::Door& door, const std::string& name) {
  return door::FileExists(door.machine, name) != 0;
}

}  // namespace

std::string ListedName(const std::string& user_name) {
  std::string name = platform::UpperAscii(user_name);
  for (char& c : name) {
    if (uint8_t(c) < 32 || c == 127) c = ' ';
    if (c == '"') c = '\'';
  }
  return door::Trim(name);
}

namespace {

// The item, its letters a to z in capitals, is `name`.
bool EqualUpperCased(std::string_view item, const std::string& name) {
  if (item.size() != name.size()) return false;
  for (size_t i = 0; i < item.size(); ++i) {
    if (platform::UpperAsciiChar(item[i]) != name[i]) return false;
  }
  return true;
}

bool ListHolds(runtime::FileChannels& files, int channel, const std::string& user_name) {
  const std::string as_typed = platform::UpperAscii(user_name);
  const std::string listed = ListedName(user_name);
  bool found = false;
  // Read on to the end regardless, as the list was always read. Only an item as long as one
  // of the two forms can be either.
  const size_t lengths[] = {as_typed.size(), listed.size()};
  files.InputItemsToEnd(channel, lengths, [&](std::string_view item) {
    if (EqualUpperCased(item, as_typed) || EqualUpperCased(item, listed)) found = true;
  });
  return found;
}

Tally ReadTallyFile(runtime::FileChannels& files, int channel, const Poll& poll) {
  files.Open(channel, kTallyFile, FileMode::kInput);
  try {
    Tally tally = ReadTally([&] { return files.InputItem(channel); }, poll,
                            [&] { return files.Eof(channel); });
    files.Close(channel);
    return tally;
  } catch (const UnusableTally&) {
    files.Close(channel);
    throw;
  }
}

}  // namespace

Tally EmptyTally(const Poll& poll) {
  Tally tally;
  tally.texts.assign(poll.choices.size(), "0");
  tally.counts.assign(poll.choices.size(), 0);
  return tally;
}

Tally ReadTally(const std::function<std::string()>& next_item, const Poll& poll,
                const std::function<bool()>& at_end) {
  Tally tally;
  const size_t choices = poll.choices.size();
  if (at_end) {
    // Every item, so that a tally of another poll is told apart; blank ones at the end are
    // an editor's last line, not counts.
    std::vector<std::string> items;
    size_t meaningful = 0;
    while (!at_end()) {
      items.push_back(next_item());
      if (items.back().find_first_not_of(" \t") != std::string::npos) meaningful = items.size();
    }
    if (meaningful != choices) {
      throw UnusableTally{"the tally holds " + std::to_string(meaningful) +
                          (meaningful == 1 ? " count" : " counts") + ", the poll has " +
                          std::to_string(choices) + " choices; it is left as it is"};
    }
    items.resize(choices);
    tally.texts = std::move(items);
  } else {
    for (size_t i = 0; i < choices; ++i)
      tally.texts.push_back(next_item());
  }
  for (size_t i = 0; i < tally.texts.size(); ++i) {
    // Text where a count stands would be written back as 0: votes counted there are lost.
    if (at_end && !runtime::StartsWithNumber(tally.texts[i])) {
      constexpr size_t kShown = 40;
      const std::string& text = tally.texts[i];
      const std::string shown = text.size() > kShown ? text.substr(0, kShown) + "..." : text;
      throw UnusableTally{"count " + std::to_string(i + 1) + " of the tally, \"" + shown +
                          "\", is no number; it is left as it is"};
    }
    tally.counts.push_back(runtime::ValSingle(tally.texts[i]));
  }
  return tally;
}

std::string VoterListLine(const std::string& user_name) {
  const std::string name = ListedName(user_name);
  return name.find(',') == std::string::npos ? name : '"' + name + '"';
}

std::string CountText(float count) {
  return runtime::Str(count);
}

bool HasVoted(terminal::Door& door, const std::string& user_name) {
  if (!Exists(door, kVoterListName)) return false;
  runtime::FileChannels& files = door.runtime.files();
  files.Open(kChannel, kVoterListFile, FileMode::kInput);
  const bool found = ListHolds(files, kChannel, user_name);
  files.Close(kChannel);
  return found;
}

Tally LoadTally(terminal::Door& door, const Poll& poll) {
  if (!Exists(door, kTallyName)) return EmptyTally(poll);
  return ReadTallyFile(door.runtime.files(), kChannel, poll);
}

namespace {

// Between tries of a held lock where nothing tells of its release (a holder that lets go
// without closing, or a file system whose closes elsewhere are not seen): long enough that
// the wait costs next to nothing.
constexpr platform::MachineTime kLockRetry = 50'000;  // microseconds

// The lock is tried while the PC runs on: its clock, the caller's line and the sysop's keys
// keep moving, and between tries the machine waits for the host rather than spinning, until
// the lock file is closed anywhere (a holder letting go), so that nodes queueing for the
// list each take it as soon as the one before lets go. A caller who hangs up meanwhile ends
// the door at once.
bool WaitForLock(terminal::Door& door, int lock_handle) {
  platform::Dos& dos = door.machine.dos();
  const platform::MachineTime give_up =
      door.machine.ReadClock() + kLockPatience * platform::kMicrosPerSecond;
  for (;;) {
    const int result = dos.Lock(lock_handle, true);
    if (result == platform::dos_error::kNone) break;
    if (result != platform::dos_error::kLockViolation)
      throw runtime::RunTimeError(runtime::error_number::kPermissionDenied);
    if (terminal::CarrierPresent(door) == 0) {
      door::TellSysop(door, "vote not stored: " + door.machine.dos().HostPath(kVoterListFile) +
                                ": the caller hung up while it was locked by another program");
      terminal::CarrierLostSequence(door);
    }
    const platform::MachineTime now = door.machine.ReadClock();
    if (now >= give_up) return false;
    door.machine.WaitForHostUntil(std::min(now + kLockRetry, give_up),
                                  dos.CloseSignal(lock_handle));
  }
  return true;
}

std::string TallyContents(const Tally& tally) {
  std::string contents;
  for (const std::string& text : tally.texts)
    contents += text + "\r\n";
  return contents;
}

// Under the lock: the tally read afresh and, unless another node listed the caller
// meanwhile, the vote added, the tally made beside the old one, the name listed and the
// new tally put in place. A listing whose next step failed is taken back.
StoredVote StoreLocked(terminal::Door& door, const std::string& user_name, int choice,
                       const Poll& poll) {
  runtime::FileChannels& files = door.runtime.files();
  StoredVote vote;
  files.Open(kChannel, kVoterListFile, FileMode::kInput);
  const bool listed_meanwhile = ListHolds(files, kChannel, user_name);
  files.Close(kChannel);
  vote.tally = Exists(door, kTallyName) ? ReadTallyFile(files, kChannel, poll) : EmptyTally(poll);
  vote.stored = true;
  vote.listed_meanwhile = listed_meanwhile;
  if (listed_meanwhile) return vote;
  Tally& tally = vote.tally;
  tally.counts[size_t(choice - 1)] += 1;
  for (size_t i = 0; i < tally.counts.size(); ++i)
    tally.texts[i] = CountText(tally.counts[i]);
  runtime::FileReplacement new_tally(door.machine, kTallyFile, TallyContents(tally));
  const int64_t listed_length = files.Length(kLockChannel);
  try {
    files.PrintLine(kLockChannel, VoterListLine(user_name));
    // Put in place at once after the listing: a door killed in between leaves a listed
    // caller uncounted only in that instant.
    new_tally.Put();
  } catch (const runtime::RunTimeError& error) {
    vote.stored = false;
    vote.tally = EmptyTally(poll);
    vote.failure = runtime::LastFileFailure(door.machine);
    if (vote.failure.empty()) vote.failure = error.message();
    try {
      files.Truncate(kLockChannel, listed_length);
    } catch (const runtime::RunTimeError&) {
      vote.failure += "; the voter list could not be put back";
    }
    return vote;
  }
  // The listing was with the system the moment it was written; it reaches the disk now, so
  // the wait for the disk does not stand between the two steps. The vote is stored by now.
  try {
    files.Commit(kLockChannel);
  } catch (const runtime::RunTimeError&) {
  }
  return vote;
}

// The door's own lock file, open while it is held; closing it lets go of the lock. In a
// folder the door may not write, where the sysop has put data files it may, the lock file
// cannot be made: the voter list itself, open for writing, is locked there, as it always was
// (a sysop who makes the lock file there too shuts out its readers as well).
class VotersLock {
 public:
  explicit VotersLock(terminal::Door& door) : dos_(door.machine.dos()) {
    const int error = dos_.OpenLockFile(kVotersLockFile, kVoterListFile, handle_);
    if (error == platform::dos_error::kNone) {
      locked_ = kVotersLockFile;
      return;
    }
    const bool folder_refused = error == platform::dos_error::kAccessDenied &&
                                !Exists(door, kVotersLockFile) &&
                                dos_.CheckWritable(kVotersLockFile) != 0;
    if (!folder_refused) runtime::CheckDos(error, runtime::error_number::kPermissionDenied);
    dos_.ClearLastFailure();
    runtime::CheckDos(dos_.Open(kVoterListFile, platform::OpenMode::kAppend, handle_),
                      runtime::error_number::kPermissionDenied);
    locked_ = kVoterListFile;
  }
  ~VotersLock() { dos_.Close(handle_); }
  VotersLock(const VotersLock&) = delete;
  VotersLock& operator=(const VotersLock&) = delete;
  int handle() const { return handle_; }
  // The file whose lock is taken: the lock file, or the voter list where there can be none.
  const char* locked() const { return locked_; }

 private:
  platform::Dos& dos_;
  int handle_ = -1;
  const char* locked_ = kVotersLockFile;
};

}  // namespace

StoredVote StoreVote(terminal::Door& door, const std::string& user_name, int choice,
                     const Poll& poll) {
  runtime::FileChannels& files = door.runtime.files();
  door.machine.dos().ClearLastFailure();
  try {
    // Not a lock on the voter list itself: anyone who may read a file may lock it, and
    // would stop every vote for as long as he held it.
    VotersLock lock(door);
    if (!WaitForLock(door, lock.handle())) {
      StoredVote vote;
      vote.failure = door.machine.dos().HostPath(lock.locked()) +
                     ": still locked by another program after " + std::to_string(kLockPatience) +
                     " seconds";
      return vote;
    }
    files.Open(kLockChannel, kVoterListFile, FileMode::kAppend);
    StoredVote vote = StoreLocked(door, user_name, choice, poll);
    files.Close(kLockChannel);
    return vote;
  } catch (const runtime::RunTimeError& error) {
    files.Close(kChannel);
    files.Close(kLockChannel);
    StoredVote vote;
    vote.failure = runtime::LastFileFailure(door.machine);
    if (vote.failure.empty()) vote.failure = error.message();
    return vote;
  } catch (const UnusableTally& wrong) {
    files.Close(kChannel);
    files.Close(kLockChannel);
    StoredVote vote;
    vote.failure = door.machine.dos().HostPath(kTallyFile) + ": " + wrong.why;
    vote.unusable_tally = true;
    return vote;
  }
}

std::string UnwritablePollFile(terminal::Door& door) {
  platform::Dos& dos = door.machine.dos();
  // A missing file needs a folder the door may make it in; a file there, only itself.
  for (const char* name : {kVoterListFile, kTallyFile}) {
    if (dos.CheckWritable(name) != 0) return dos.last_failure();
  }
  return {};
}

}  // namespace electa::poll
