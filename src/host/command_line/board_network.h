// A board's network poll (--network=FILE) as the program's modes use it: the door, which
// reads the other boards' counts at its start and sends this board's after every stored
// vote; `--results`, which shows the network's standing and each board's; `--network-sync`,
// which does both for the board's event scheduler; and `--network-key`, which makes the key
// pair.
#pragma once

#include <memory>
#include <string>

#include "host/command_line/options.h"
#include "host/command_line/results_report.h"
#include "host/network/network_poll.h"
#include "host/status.h"
#include "platform/wiring.h"
#include "poll/network_part.h"

namespace electa::host {

class BoardNetwork {
 public:
  // Reads the network file and, for a board that sends its count (`sending`), its secret
  // key; fails with "--network=FILE: reason". `folder` is the door's folder.
  static Result<std::unique_ptr<BoardNetwork>> Open(const std::string& network_file,
                                                    const std::string& folder,
                                                    const poll::Poll& poll, bool sending);

  // Takes the inbound's count files; what is refused or not counted is said, one line each,
  // to `notices` (the sysop's lines when null, which the call log takes where one is open).
  void Import(platform::NoticeSink* notices);
  // The poll's part for the door, from the standing as Import left it; its vote_stored sends
  // this board's count.
  const poll::NetworkPart& DoorPart();
  // This board's count, from its tally now, for the other boards.
  Status SendOwnCount();
  // The network's counts in place of this board's, and each board's.
  Status AddToStanding(Standing& standing) const;

 private:
  BoardNetwork(network::NetworkPoll poll_network, std::string folder, const poll::Poll& poll);

  network::NetworkPoll network_;
  std::string folder_;
  const poll::Poll& poll_;
  poll::NetworkPart part_;
};

// `electa --network-key=FILE`: 0, or 2 after a message.
int RunNetworkKey(const std::string& path);
// `electa --network-sync`: 0; 1 when this board's count could not be queued; 2 for a
// network file or key the board cannot use.
int RunNetworkSync(const Options& options, const poll::Poll& poll);

}  // namespace electa::host
