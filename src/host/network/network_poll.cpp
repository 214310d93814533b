/*
 * Exchanges poll counts with the other boards through folders that a mailer empties and fills, and
 * keeps the latest count of each in a standing file. Import takes count files from the inbound,
 * checks them, merges them into the standing and may queue them onward; SendOwnCount numbers,
 * signs and queues this board's own tally. Both hold the network's lock from reading the standing
 * until their last file is queued, since they read, change and rewrite the same file. LoadKey has
 * to succeed before SendOwnCount, while Import works without the secret key. The free functions
 * turn the standing into text, totals and the line shown to callers.
 */
#include "host/network/network_poll.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

#include "host/network/bso_outbound.h"
#include "host/poll_file.h"
#include "platform/file_replace.h"
#include "platform/regular_file.h"

namespace electa::host::network {
namespace {

constexpr int kLockRetryMillis = 20;
constexpr size_t kLargestStandingFile = 1024 * 1024;
// The end of the year 9999, the last time a count file can say.
constexpr uint64_t kLastTime = 253'402'300'799;

int64_t Now() {
  return int64_t(std::time(nullptr));
}

// The network's lock in the door's folder, held while it lives.
class NetworkLock {
 public:
  explicit NetworkLock(const std::string& path) : path_(path) {}
  ~NetworkLock() {
    if (fd_ >= 0) close(fd_);  // lets go of the lock
  }
  // A copy would share the descriptor, and the first of the two to be destroyed would close it and
  // let go of the lock early.
  NetworkLock(const NetworkLock&) = delete;
  NetworkLock& operator=(const NetworkLock&) = delete;

  Status Take() {
    fd_ = platform::OpenRegularFile(path_, O_RDWR | O_CREAT | O_NOFOLLOW, 0660);
    if (fd_ < 0) {
      // An errno of zero is read as a file that could be opened but is not a regular one, so it
      // gets words of its own instead of a system error.
      const int cause = errno;
      if (cause == 0) return Error{path_ + ": is not a regular file"};
      return SystemError(path_, cause);
    }
    // Tries without blocking so that the wait can be given up. With 20 ms between tries and a
    // patience of 3000 ms there are 151 tries and 150 sleeps; an interrupted try counts like a
    // held lock.
    for (int waited = 0;; waited += kLockRetryMillis) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return Status();
      if (errno != EWOULDBLOCK && errno != EINTR) return SystemError(path_, errno);
      if (waited >= kLockPatienceMillis) {
        return Error{path_ + ": held by another node for " +
                     std::to_string(kLockPatienceMillis / 1000) +
                     " seconds; left for the next time"};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kLockRetryMillis));
    }
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// A count file's bytes, at most one byte more than a count file can be; never through a
// link, never from anything but a regular file.
Result<std::string> ReadCountFile(const std::string& path) {
  std::string kind;
  const int fd = platform::OpenRegularFile(path, O_RDONLY | O_NOFOLLOW, 0, &kind);
  if (fd < 0) {
    const int cause = errno;
    if (!kind.empty()) return Error{"is " + kind + ", not a regular file"};
    if (cause == ELOOP) return Error{"is a symbolic link; it is not followed"};
    return SystemError("cannot be read", cause);
  }
  // The spare byte tells a file that just fits from one that is too long: the latter comes back
  // one byte over the limit instead of cut down to an allowed size.
  std::string bytes(kLargestCountFile + 1, '\0');
  size_t length = 0;
  while (length < bytes.size()) {
    // A read may return fewer bytes than asked for, so the loop goes on until the end of the file
    // or a full buffer.
    const ssize_t n = read(fd, bytes.data() + length, bytes.size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may change errno.
      const int cause = errno;
      close(fd);
      return SystemError("cannot be read", cause);
    }
    if (n == 0) break;
    length += size_t(n);
  }
  close(fd);
  bytes.resize(length);
  return bytes;
}

std::string Plural(int64_t n, const char* one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

// The whole text has to be digits: from_chars takes no sign or leading blank for an unsigned type,
// "12x" fails because end stops at the x, and a number too large for 64 bits sets ec.
bool ParseUnsigned(std::string_view text, uint64_t& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The words are views into the caller's text and live no longer than it does. A run of blanks
// separates like a single one, so no word is empty.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const size_t end = text.find(' ');
    words.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  return words;
}

}  // namespace

std::string AgeText(int64_t seconds) {
  if (seconds < 60) return "under a minute";
  if (seconds < 3600) return Plural(seconds / 60, "minute");
  // Whole units are rounded down, so 7199 seconds is "1 hour". Hours run up to 47, which means
  // days start at "2 days" and "1 day" never appears.
  if (seconds < 48 * 3600) return Plural(seconds / 3600, "hour");
  return Plural(seconds / 86400, "day");
}

poll::Counts OtherBoardsCounts(const NetworkFile& file, const NetworkStanding& standing,
                               size_t choices) {
  poll::Counts counts(choices, 0);
  for (const BoardStanding& board : standing.boards) {
    // A peer taken out of the network file may still be in the standing, so it is passed over
    // here. The size test keeps the loop below inside board.counts.
    if (!file.PeerAt(board.board) || board.counts.size() != choices) continue;
    for (size_t i = 0; i < choices; ++i)
      counts[i] += float(board.counts[i]);
  }
  return counts;
}

std::string StandingLine(const NetworkFile& file, const NetworkStanding& standing, int64_t now) {
  // Starts at one for this board, which is not in the standing's list. With four peers of which
  // two have sent counts, the line says 3 of 5 boards.
  size_t boards = 1;
  // Starting from now means that a count stamped by a clock running ahead cannot make the age
  // negative.
  int64_t oldest = now;
  for (const BoardStanding& board : standing.boards) {
    if (!file.PeerAt(board.board)) continue;
    ++boards;
    oldest = std::min(oldest, board.time);
  }
  const std::string of = " of " + std::to_string(file.peers.size() + 1);
  // Short enough for a line of its own below the standing whatever the board numbers.
  if (boards == 1) return "Network: this board's count alone so far (1" + of + " boards)";
  return "Network: " + std::to_string(boards) + of + " boards counted, the oldest count is " +
         AgeText(std::max<int64_t>(0, now - oldest)) + " old";
}

// Writes the form ParseStandingFile reads, so the two have to change together. A board line holds
// address, sequence, time and then one count per choice: "board = 21:1/101 12 5000 3 4" for a poll
// of two choices.
std::string StandingFileText(const std::string& network, const std::string& poll_id,
                             const NetworkStanding& standing) {
  std::string text = "network = " + network + "\npoll = " + poll_id +
                     "\nsequence = " + std::to_string(standing.own_sequence) + "\n";
  for (const BoardStanding& board : standing.boards) {
    text += "board = " + AddressText(board.board) + " " + std::to_string(board.sequence) + " " +
            std::to_string(board.time);
    for (const uint64_t count : board.counts)
      text += " " + std::to_string(count);
    text += "\n";
  }
  return text;
}

// All or nothing: one unknown or malformed line gives none for the whole text. A text without a
// sequence line is still taken, with own_sequence left at 0.
std::optional<NetworkStanding> ParseStandingFile(const std::string& network,
                                                 const std::string& poll_id, size_t choices,
                                                 std::string_view text) {
  NetworkStanding standing;
  bool network_seen = false, poll_seen = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The last line may lack its newline; the whole rest is removed then, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.starts_with("network = ")) {
      if (line.substr(10) != network) return std::nullopt;
      network_seen = true;
    } else if (line.starts_with("poll = ")) {
      if (line.substr(7) != poll_id) return std::nullopt;
      poll_seen = true;
    } else if (line.starts_with("sequence = ")) {
      if (!ParseUnsigned(line.substr(11), standing.own_sequence)) return std::nullopt;
    } else if (line.starts_with("board = ")) {
      const std::vector<std::string_view> words = Words(line.substr(8));
      // Address, sequence and time come before the counts, so a poll of two choices needs exactly
      // five words; this also keeps the indexing below in range.
      if (words.size() != 3 + choices) return std::nullopt;
      BoardStanding board;
      const std::optional<FtnAddress> address = ParseFtnAddress(words[0]);
      uint64_t time = 0;
      // The time is bounded while still unsigned, so the cast to int64_t below cannot turn it
      // negative.
      if (!address || !ParseUnsigned(words[1], board.sequence) || !ParseUnsigned(words[2], time) ||
          time > kLastTime)
        return std::nullopt;
      board.board = *address;
      board.time = int64_t(time);
      for (size_t i = 0; i < choices; ++i) {
        uint64_t count = 0;
        if (!ParseUnsigned(words[3 + i], count) || count > kMostVotes) return std::nullopt;
        board.counts.push_back(count);
      }
      standing.boards.push_back(board);
    } else if (!line.empty()) {
      return std::nullopt;
    }
  }
  // Both lines must have been there, so an empty file is not taken for a valid standing of this
  // poll.
  if (!network_seen || !poll_seen) return std::nullopt;
  std::sort(standing.boards.begin(), standing.boards.end(),
            [](const BoardStanding& a, const BoardStanding& b) { return a.board < b.board; });
  return standing;
}

// Takes the poll's identity and number of choices at once and keeps no reference to the poll, so
// the caller's object need not outlive this one.
NetworkPoll::NetworkPoll(NetworkFile file, std::string folder, const poll::Poll& poll)
    : file_(std::move(file)),
      folder_(folder.empty() ? "." : std::move(folder)),
      poll_id_(PollIdentity(poll)),
      choices_(poll.choices.size()) {}

Status NetworkPoll::LoadKey() {
  Result<SecretKey> key = ReadKeyFile(file_.key_path);
  if (!key.ok()) return key.error();
  key_.emplace(std::move(*key));
  return Status();
}

std::string NetworkPoll::FolderPath(const char* name) const {
  return (folder_.ends_with('/') ? folder_ : folder_ + "/") + name;
}

Result<NetworkStanding> NetworkPoll::ReadStanding() const {
  const std::string path = FolderPath(kStandingFile);
  // No standing file yet is the normal first run, not an error. A file that exists but cannot be
  // read is an error, so that callers stop instead of writing an empty standing over the counts it
  // holds.
  if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) return NetworkStanding{};
  if (platform::LinkOfAnotherUser(path))
    return Error{path + ": is a symbolic link of another user; it is not followed"};
  const Result<std::string> text = ReadRegularFile(path, kLargestStandingFile);
  if (!text.ok()) return text.error();
  // Another network's or another poll's standing is none of this one's: it starts afresh.
  std::optional<NetworkStanding> standing =
      ParseStandingFile(file_.name, poll_id_, choices_, *text);
  return standing ? *standing : NetworkStanding{};
}

// Takes no lock, unlike Import and SendOwnCount, so displaying the standing never waits for them.
Result<NetworkStanding> NetworkPoll::Standing() const {
  return ReadStanding();
}

Status NetworkPoll::WriteStanding(const NetworkStanding& standing) const {
  const std::string path = FolderPath(kStandingFile);
  if (platform::LinkOfAnotherUser(path))
    return Error{path + ": is a symbolic link of another user; it is not followed"};
  platform::FileReplacement replacement;
  int e = replacement.Prepare(path, StandingFileText(file_.name, poll_id_, standing));
  // Put runs only when Prepare has succeeded, so a failure to prepare the new text leaves the
  // standing file unreplaced.
  if (e == 0) e = replacement.Put();
  if (e != 0) return SystemError(path, e);
  return Status();
}

Status NetworkPoll::QueueForPeers(const std::string& name, const std::string& bytes,
                                  const FtnAddress& origin, bool relayed) const {
  const Outbound outbound{file_.outbound, file_.board.zone};
  const std::string replaces = CountFileName(file_.name, origin, 0);
  // Cuts the name just after its last underscore, dropping the 0 given as the sequence. What is
  // left names the network and origin whatever the count's number, and QueueFile gets it along
  // with the new file.
  const std::string same_board = replaces.substr(0, replaces.rfind('_') + 1);
  std::vector<FtnAddress> nodes;
  // The hub stands in for all peers only for this board's own count. A relayed count goes to each
  // peer except its origin; if it comes back round, Import finds its sequence already held and
  // does not relay it again.
  if (file_.hub && !relayed) {
    nodes.push_back(*file_.hub);
  } else {
    for (const Peer& peer : file_.peers) {
      if (peer.address != origin) nodes.push_back(peer.address);
    }
  }
  Status first_failure;
  size_t failed = 0;
  // One board that fails does not keep the others from their copy; the first failure is reported
  // together with the number of boards missed.
  for (const FtnAddress& node : nodes) {
    const Status queued = QueueFile(outbound, node, name, bytes, same_board);
    if (!queued.ok()) {
      if (first_failure.ok()) first_failure = queued;
      ++failed;
    }
  }
  if (failed == 0) return Status();
  return Error{first_failure.message() + " (not queued for " + std::to_string(failed) + " of " +
                   std::to_string(nodes.size()) + " boards)",
               first_failure.system_error()};
}

void NetworkPoll::Import(std::vector<std::string>& notices) {
  DIR* inbound = opendir(file_.inbound.c_str());
  if (!inbound) {
    notices.push_back("network counts not read: " + SystemError(file_.inbound, errno).message);
    return;
  }
  std::vector<std::string> names;
  // Names are gathered before any file is renamed or removed, because changing a folder while
  // readdir walks it may or may not show in what it returns.
  while (const dirent* entry = readdir(inbound)) {
    if (IsCountFileName(file_.name, entry->d_name)) names.emplace_back(entry->d_name);
  }
  closedir(inbound);
  // With nothing to import the lock is not even tried, so an idle inbound costs no wait.
  if (names.empty()) return;
  std::sort(names.begin(), names.end());

  NetworkLock lock(FolderPath(kNetworkLockFile));
  if (const Status taken = lock.Take(); !taken.ok()) {
    notices.push_back("network counts not read: " + taken.message());
    return;
  }
  Result<NetworkStanding> read = ReadStanding();
  if (!read.ok()) {
    notices.push_back("network counts not read: " + read.message());
    return;
  }
  NetworkStanding standing = *read;
  // Keeps the bytes as they were read, since a relayed count must go on unchanged for its origin's
  // signature to hold.
  struct Accepted {
    std::string path;
    std::string name;
    std::string bytes;
    FtnAddress board;
  };
  std::vector<Accepted> accepted;
  const std::string inbound_folder =
      file_.inbound.ends_with('/') ? file_.inbound : file_.inbound + "/";
  for (const std::string& name : names) {
    const std::string path = inbound_folder + name;
    auto refuse = [&](const std::string& why) {
      notices.push_back("network count refused: " + path + ": " + why);
      rename(path.c_str(), (path + kRefusedSuffix).c_str());
    };
    const Result<std::string> bytes = ReadCountFile(path);
    if (!bytes.ok()) {
      refuse(bytes.message());
      continue;
    }
    const Result<ParsedCountFile> parsed = ParseCountFile(*bytes);
    if (!parsed.ok()) {
      refuse(parsed.message());
      continue;
    }
    const BoardCount& count = parsed->count;
    const std::string from = AddressText(count.board);
    if (count.network != file_.name) {
      refuse("a count of another network (" + count.network + ")");
      continue;
    }
    const Peer* peer = file_.PeerAt(count.board);
    if (!peer) {
      refuse("from " + from + ", which is no peer in " + file_.path);
      continue;
    }
    // The peer has to be found first, as its key checks the signature. No claim in the file
    // reaches the standing before this test and the two after it have passed.
    if (!Verify(peer->key, parsed->signed_part, parsed->signature)) {
      refuse("its signature is not " + from +
             "'s key: changed after signing, or signed by another key");
      continue;
    }
    if (count.poll != poll_id_) {
      refuse("a count of another poll under this network's name (its question or choices differ)");
      continue;
    }
    if (count.counts.size() != choices_) {
      refuse("holds " + std::to_string(count.counts.size()) + " counts, the poll has " +
             std::to_string(choices_) + " choices");
      continue;
    }
    auto held = std::find_if(standing.boards.begin(), standing.boards.end(),
                             [&](const BoardStanding& b) { return b.board == count.board; });
    // An equal sequence is a repeat and a lower one is late: with 12 held, 11 and 12 are dropped
    // and 13 replaces it. These files are removed rather than renamed, since nothing is wrong with
    // them.
    if (held != standing.boards.end() && held->sequence >= count.sequence) {
      notices.push_back("network count not counted: " + path + ": " +
                        (held->sequence == count.sequence ? "the count already held from "
                                                          : "older than the count held from ") +
                        from + " (sequence " + std::to_string(count.sequence) + ", held " +
                        std::to_string(held->sequence) + ")");
      unlink(path.c_str());
      continue;
    }
    BoardStanding board{count.board, count.sequence, count.time, count.counts};
    if (held != standing.boards.end()) {
      *held = board;
    } else {
      standing.boards.push_back(board);
      // Keeps the list in address order. The push_back may have moved the elements, so held must
      // not be used after it.
      std::sort(standing.boards.begin(), standing.boards.end(),
                [](const BoardStanding& a, const BoardStanding& b) { return a.board < b.board; });
    }
    // A later file of the same board in this one import supersedes an earlier one.
    std::erase_if(accepted, [&](const Accepted& a) {
      if (a.board != count.board) return false;
      // The earlier file can go before the standing is written: if that write fails, the newer
      // count of the same board is still in the inbound.
      unlink(a.path.c_str());
      return true;
    });
    accepted.push_back({path, name, *bytes, count.board});
  }
  if (accepted.empty()) return;
  // Written before the accepted files are removed, so after a failure they stay in the inbound and
  // the next import takes them again.
  if (const Status written = WriteStanding(standing); !written.ok()) {
    notices.push_back("network counts not kept: " + written.message());
    return;
  }
  for (const Accepted& a : accepted) {
    if (file_.relay) {
      if (const Status queued = QueueForPeers(a.name, a.bytes, a.board, true); !queued.ok())
        notices.push_back("network count not relayed: " + queued.message());
    }
    unlink(a.path.c_str());
  }
}

Status NetworkPoll::SendOwnCount(const std::function<Result<poll::Counts>()>& read_counts) {
  if (!key_) return Error{file_.key_path + ": the secret key is not read"};
  NetworkLock lock(FolderPath(kNetworkLockFile));
  if (const Status taken = lock.Take(); !taken.ok()) return taken;
  Result<NetworkStanding> read = ReadStanding();
  if (!read.ok()) return read.error();
  NetworkStanding standing = *read;
  // The tally is read with the lock already held. Were it read earlier, another node could send a
  // newer tally in between, and this older one would then go out under the higher sequence.
  const Result<poll::Counts> counts = read_counts();
  if (!counts.ok()) return counts.error();
  BoardCount count;
  count.network = file_.name;
  count.poll = poll_id_;
  count.board = file_.board;
  count.time = Now();
  // Growing with every count, and with the clock too: a standing file lost is no sequence
  // begun again, which the other boards would take for an old count.
  count.sequence = std::max<uint64_t>(standing.own_sequence + 1, uint64_t(count.time));
  for (const float c : *counts) {
    // The tally is in floats: 2.6 is sent as 3, and a value that is not finite as 0. The clamp
    // comes before the cast because converting a negative or too large double to an unsigned
    // integer is undefined.
    const double whole = std::isfinite(c) ? std::round(double(c)) : 0;
    count.counts.push_back(uint64_t(std::clamp(whole, 0.0, double(kMostVotes))));
  }
  standing.own_sequence = count.sequence;
  // The sequence is stored before anything is queued, so a failure while queueing uses the number
  // up and it never stands for two different tallies.
  if (const Status written = WriteStanding(standing); !written.ok()) return written;
  const std::string text = CountFileText(count, *key_);
  return QueueForPeers(CountFileName(file_.name, file_.board, count.sequence), text, file_.board,
                       false);
}

}  // namespace electa::host::network
