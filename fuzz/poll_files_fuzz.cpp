// The poll's two data files holding any bytes, as another program, a crash or a sysop's
// editor could leave them. The voter list is read item by item to its end and the tally as
// four items, through the file channels (which read ahead a sector at a time, so items
// straddle refills) and straight from the bytes: both must agree. Then the poll's own voter
// check, tally load and vote store run on a door: a run-time error is a fair outcome, but a
// vote that fails leaves both files as they were, and one that succeeds leaves the tally
// that it returned and no file beside the two.
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "byte_string_source.h"
#include "fuzz_support.h"
#include "harness/fakes.h"
#include "harness/scenario.h"
#include "poll/poll_files.h"
#include "runtime/file_channels.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "runtime/sequential_reader.h"
#include "terminal/door.h"

namespace {

using electa::fuzz::ByteStringSource;
using electa::fuzz::Check;
using electa::runtime::FileChannels;
using electa::runtime::FileMode;
using electa::runtime::RunTimeError;

constexpr const char* kCallerName = "JOHN SMITH";

// The items a reader gives, and the error that stopped it (0: none).
struct Reading {
  std::vector<std::string> items;
  int error = 0;
  bool operator==(const Reading&) const = default;
};

Reading Items(const std::function<bool()>& at_end, const std::function<std::string()>& item,
              int count_or_all) {
  Reading reading;
  try {
    for (int i = 0; count_or_all < 0 ? !at_end() : i < count_or_all; ++i)
      reading.items.push_back(item());
  } catch (const RunTimeError& e) {
    reading.error = e.number();
  }
  return reading;
}

// All items when `count` is negative, as the voter check reads; else that many. Returns
// what was read.
Reading CompareWithChannel(FileChannels& files, const std::string& dos_name,
                           const std::string& bytes, int count) {
  constexpr int kChannel = 3;
  ByteStringSource direct(bytes);
  const Reading expected = Items([&] { return direct.at_end(); },
                                 [&] { return electa::runtime::ReadItem(direct); }, count);
  files.Open(kChannel, dos_name, FileMode::kInput);
  const Reading got =
      Items([&] { return files.Eof(kChannel); }, [&] { return files.InputItem(kChannel); }, count);
  files.Close(kChannel);
  Check(got == expected, "a file channel reads the items its bytes hold");
  return got;
}

// Whether the voter check should find the caller in a list read whole: an item that is the
// name in capitals (the list's own form of it, since the name has no comma or quote).
bool Lists(const Reading& list, const std::string& name) {
  if (list.error != 0) return false;
  for (std::string item : list.items) {
    for (char& c : item) {
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    if (item == name) return true;
  }
  return false;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// The folder holds the voter list and the tally, each at most once whatever the case of its
// name, and nothing else: no scratch tally left behind, no second file beside one the board
// named in capitals.
bool OnlyTheDataFiles(const std::string& folder) {
  bool seen_list = false, seen_tally = false;
  for (std::string name : FolderEntries(folder)) {
    for (char& c : name)
      c = char(std::toupper(uint8_t(c)));
    // The door's lock file stays: removing it would let two nodes lock two different files.
    if (name == "ELECTA.LCK") continue;
    bool& seen = name == "ELECTA.USR" ? seen_list : seen_tally;
    if (seen || (name != "ELECTA.USR" && name != "ELECTA.DAT")) return false;
    seen = true;
  }
  return true;
}

// Whole counts the tally's text holds exactly; others keep seven digits only.
bool ExactInText(float count) {
  return count == std::floor(count) && std::fabs(count) < 16777216.0f;
}

struct Layout {
  bool has_voter_list, has_tally;
  std::string voter_list_name, tally_name;
  int choice;
  std::string voter_list, tally;
};

// The first byte says which files exist, how the board named them and which vote is cast;
// the second where the rest splits into voter list and tally.
Layout ReadLayout(const uint8_t* data, size_t size) {
  electa::fuzz::FuzzInput input(data, size);
  const uint8_t flags = input.TakeByte();
  const uint8_t split = input.TakeByte();
  const std::string rest = input.Rest();
  const size_t at = size_t(split) * rest.size() / 255;
  const bool upper = flags & 4;
  return {(flags & 1) != 0,
          (flags & 2) != 0,
          upper ? "ELECTA.USR" : "electa.usr",
          upper ? "ELECTA.DAT" : "electa.dat",
          1 + (flags >> 3) % electa::poll::kChoices,
          rest.substr(0, at),
          rest.substr(at)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static electa::testing::TempFolder folder;
  for (const std::string& name : FolderEntries(folder.path()))
    std::filesystem::remove(folder.File(name));

  const Layout layout = ReadLayout(data, size);
  const std::string voter_path = folder.File(layout.voter_list_name);
  const std::string tally_path = folder.File(layout.tally_name);
  if (layout.has_voter_list) WriteHostFile(voter_path, layout.voter_list);
  if (layout.has_tally) WriteHostFile(tally_path, layout.tally);

  electa::testing::TestPc pc;
  electa::platform::MachineConfig config;
  config.working_folder = folder.path();
  electa::platform::Machine& machine = pc.Build(config);
  electa::runtime::Runtime rt(machine, "");
  electa::terminal::Door door(machine, rt);
  FileChannels& files = rt.files();

  Reading voters;
  if (layout.has_voter_list)
    voters = CompareWithChannel(files, "ELECTA.USR", layout.voter_list, -1);
  if (layout.has_tally) CompareWithChannel(files, "ELECTA.DAT", layout.tally, 4);

  // Each step as a fresh start would find the files: an error leaves channels open.
  try {
    Check(electa::poll::HasVoted(door, kCallerName) == Lists(voters, kCallerName),
          "the voter check finds the caller exactly when the list holds the name");
  } catch (const RunTimeError&) {
  }
  files.CloseAll();
  try {
    electa::poll::LoadTally(door);
  } catch (const RunTimeError&) {
  } catch (const electa::poll::UnusableTally&) {
  }
  files.CloseAll();

  const electa::poll::StoredVote vote = electa::poll::StoreVote(door, kCallerName, layout.choice);
  const electa::poll::Tally& stored = vote.tally;
  Check(vote.stored || !vote.failure.empty(), "a vote not stored says why");
  if (!vote.stored) {
    files.CloseAll();
    const std::string created_list = folder.File("electa.usr");
    Check(layout.has_voter_list ? ReadHostFile(voter_path) == layout.voter_list
                                : ReadHostFile(created_list).empty(),
          "a vote that fails leaves the voter list as it was");
    Check(layout.has_tally ? ReadHostFile(tally_path) == layout.tally
                           : !std::filesystem::exists(folder.File("electa.dat")),
          "a vote that fails leaves the tally as it was");
    Check(OnlyTheDataFiles(folder.path()), "a vote that fails leaves no file beside the two");
    return 0;
  }
  Check(OnlyTheDataFiles(folder.path()), "a vote leaves no file beside the two");

  electa::poll::Tally loaded;
  try {
    loaded = electa::poll::LoadTally(door);
  } catch (const RunTimeError&) {
    Check(false, "a tally just stored loads");
  } catch (const electa::poll::UnusableTally&) {
    Check(false, "a tally just stored loads");
  }
  bool exact = true;
  for (float count : stored.counts)
    exact = exact && ExactInText(count);
  if (exact) Check(loaded.counts == stored.counts, "the tally loads as it was stored");
  return 0;
}
