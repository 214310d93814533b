#include "poll/poll_files.h"

#include "door/door_startup.h"
#include "platform/dos_path.h"
#include "runtime/file_channels.h"
#include "runtime/file_commands.h"
#include "runtime/number_rule.h"
#include "runtime/number_text.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "terminal/door.h"

namespace electa::poll {
namespace {

using runtime::FileMode;

constexpr const char* kTallyScratch = "electa.$$$";  // the new tally before it replaces the old

constexpr int kChannel = 1;
constexpr int kLockChannel = 2;

bool Exists(terminal::Door& door, const std::string& name) {
  return door::FileExists(door.machine, name) != 0;
}

// The name as the voter list holds it, without the quotes a comma needs.
std::string ListedForm(const std::string& user_name) {
  std::string name = platform::UpperAscii(user_name);
  for (char& c : name) {
    if (uint8_t(c) < 32 || c == 127) c = ' ';
    if (c == '"') c = '\'';
  }
  return door::Trim(name);
}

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
  const std::string listed = ListedForm(user_name);
  bool found = false;
  // Read on to the end regardless, as the list was always read.
  files.InputItemsToEnd(channel, [&](std::string_view item) {
    if (item.size() != as_typed.size() && item.size() != listed.size()) return;
    if (EqualUpperCased(item, as_typed) || EqualUpperCased(item, listed)) found = true;
  });
  return found;
}

Tally ReadTallyFile(runtime::FileChannels& files, int channel) {
  files.Open(channel, kTallyFile, FileMode::kInput);
  Tally tally = ReadTally([&] { return files.InputItem(channel); });
  files.Close(channel);
  return tally;
}

}  // namespace

Tally ReadTally(const std::function<std::string()>& next_item) {
  Tally tally;
  for (int i = 0; i < kChoices; ++i)
    tally.texts[size_t(i)] = next_item();
  for (int i = 0; i < kChoices; ++i)
    tally.counts[size_t(i)] = runtime::ValSingle(tally.texts[size_t(i)]);
  return tally;
}

std::string VoterListLine(const std::string& user_name) {
  const std::string name = ListedForm(user_name);
  return name.find(',') == std::string::npos ? name : '"' + name + '"';
}

std::string CountText(float count) {
  return runtime::Str(count);
}

bool HasVoted(terminal::Door& door, const std::string& user_name) {
  if (!Exists(door, kVoterListName)) return false;
  runtime::FileChannels& files = door.rt.files();
  files.Open(kChannel, kVoterListFile, FileMode::kInput);
  const bool found = ListHolds(files, kChannel, user_name);
  files.Close(kChannel);
  return found;
}

Tally LoadTally(terminal::Door& door) {
  if (!Exists(door, kTallyName)) return Tally{};
  return ReadTallyFile(door.rt.files(), kChannel);
}

Tally StoreVote(terminal::Door& door, const std::string& user_name, int choice) {
  runtime::FileChannels& files = door.rt.files();
  // The voter list is only ever appended to, never replaced, so a lock on it holds for every
  // node whatever happens to the tally file meanwhile.
  files.Open(kLockChannel, kVoterListFile, FileMode::kAppend);
  files.Lock(kLockChannel);
  try {
    files.Open(kChannel, kVoterListFile, FileMode::kInput);
    const bool listed_meanwhile = ListHolds(files, kChannel, user_name);
    files.Close(kChannel);
    Tally tally = Exists(door, kTallyName) ? ReadTallyFile(files, kChannel) : Tally{};
    if (!listed_meanwhile) {
      // The new tally is made and on the disk before the name is listed, and the rename that
      // puts it in place follows the listing at once: a door killed in between leaves a
      // listed caller uncounted only in that instant.
      tally.counts[size_t(choice - 1)] += 1;
      files.Open(kChannel, kTallyScratch, FileMode::kOutput);
      for (int i = 0; i < kChoices; ++i) {
        tally.texts[size_t(i)] = CountText(tally.counts[size_t(i)]);
        files.PrintLine(kChannel, tally.texts[size_t(i)]);
      }
      files.Commit(kChannel);
      files.Close(kChannel);
      files.PrintLine(kLockChannel, VoterListLine(user_name));
      runtime::RenameFile(door.machine, kTallyScratch, kTallyFile);
      // The listing was with the system the moment it was written; it reaches the disk now,
      // so the wait for the disk does not stand between the two steps.
      files.Commit(kLockChannel);
    }
    files.Unlock(kLockChannel);
    files.Close(kLockChannel);
    return tally;
  } catch (const runtime::RunTimeError&) {
    // The old tally stands; what was half written beside it goes.
    files.Close(kChannel);
    try {
      runtime::DeleteFile(door.machine, kTallyScratch);
    } catch (const runtime::RunTimeError&) {
    }
    files.Close(kLockChannel);
    throw;
  }
}

}  // namespace electa::poll
