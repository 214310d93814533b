// One board's part in a network poll: the other boards' latest counts taken from the
// mailer's inbound, this board's count signed and queued for the others, and the standing of
// all of them.
//
// The other boards' counts are kept in the door's folder, in electa.net (written as the tally
// is: whole, in place of the old one), each board's highest sequence alone, so that an older
// or repeated file changes nothing in whatever order files come. A lock file of its own,
// electa.nlk, is held while the file is read and written and while this board's count is
// made, so nodes, --results and --network-sync at once never lose each other's work; the
// voters' lock is never held meanwhile, so a vote never waits for the network.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/network/count_file.h"
#include "host/network/network_file.h"
#include "host/network/signing_key.h"
#include "host/status.h"
#include "poll/poll_definition.h"

namespace electa::host::network {

constexpr const char* kStandingFile = "electa.net";
constexpr const char* kNetworkLockFile = "electa.nlk";
// How long the network's lock is waited for before the work is left for the next time.
constexpr int kLockPatienceMillis = 3000;
// Refused files get this appended to their names in the inbound, so they are read once.
constexpr const char* kRefusedSuffix = ".bad";

// Another board's latest count.
struct BoardStanding {
  FtnAddress board;
  uint64_t sequence = 0;
  int64_t time = 0;
  std::vector<uint64_t> counts;
};

struct NetworkStanding {
  uint64_t own_sequence = 0;
  std::vector<BoardStanding> boards;  // the peers' latest counts, in address order
};

class NetworkPoll {
 public:
  // `folder` is the door's folder (empty: the current one); `poll` the poll it runs.
  NetworkPoll(NetworkFile file, std::string folder, const poll::Poll& poll);

  // Reads the secret key, which only a board that sends its count needs.
  Status LoadKey();

  // Takes every count file of this network from the inbound: a refused one is renamed with
  // kRefusedSuffix, a valid one is kept in the standing (and queued for the other peers on a
  // relaying board) and removed. Each file refused or not counted gives one line in
  // `notices`; a failure of the whole import (the standing file cannot be written) too.
  void Import(std::vector<std::string>& notices);

  // Makes this board's count from `read_counts` (the tally as it is now, read under the
  // network's lock, so a later sequence never carries an older tally) and queues it for every
  // peer, or only the hub.
  Status SendOwnCount(const std::function<Result<poll::Counts>()>& read_counts);

  // The standing as the standing file has it; fails when it cannot be read.
  Result<NetworkStanding> Standing() const;

  const NetworkFile& file() const { return file_; }
  const std::string& poll_identity() const { return poll_id_; }
  size_t choices() const { return choices_; }

 private:
  std::string FolderPath(const char* name) const;
  Result<NetworkStanding> ReadStanding() const;
  Status WriteStanding(const NetworkStanding& standing) const;
  // Queues `bytes` for every peer but `origin` (or the hub alone when not relaying).
  Status QueueForPeers(const std::string& name, const std::string& bytes, const FtnAddress& origin,
                       bool relayed) const;

  NetworkFile file_;
  std::string folder_;
  std::string poll_id_;
  size_t choices_ = 0;
  std::optional<SecretKey> key_;
};

// The other boards' counts added up, one per choice (as many as `choices`); only the peers
// the network file names now are counted.
poll::Counts OtherBoardsCounts(const NetworkFile& file, const NetworkStanding& standing,
                               size_t choices);
// The line the caller, the bulletin and --results show below the standing: how many boards
// it counts and how old the oldest count is, at `now` (seconds since 1970); at most 78
// columns.
std::string StandingLine(const NetworkFile& file, const NetworkStanding& standing, int64_t now);
// "under a minute", "5 minutes", "2 hours", "3 days".
std::string AgeText(int64_t seconds);

// The standing file's text, and back (none for a file of another network or poll).
std::string StandingFileText(const std::string& network, const std::string& poll_id,
                             const NetworkStanding& standing);
std::optional<NetworkStanding> ParseStandingFile(const std::string& network,
                                                 const std::string& poll_id, size_t choices,
                                                 std::string_view text);

}  // namespace electa::host::network
