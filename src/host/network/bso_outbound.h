// Files queued for another node in a BinkleyTerm-style outbound (BSO), as every FTN mailer
// reads it: the file kept in a spool folder of the door's own inside the zone's outbound, and
// a line "^PATH" in the node's normal flow file NNNNFFFF.flo (sent, then deleted by the
// mailer). The node's NNNNFFFF.bsy is made exclusively before its flow file is changed and
// removed after; while the mailer holds it, the door tries again for a moment and then
// leaves the file for the next time.
#pragma once

#include <string>
#include <string_view>

#include "host/network/ftn_address.h"
#include "host/status.h"

namespace electa::host::network {

struct Outbound {
  std::string folder;    // the outbound of `default_zone`
  int default_zone = 0;  // the board's own zone
};

// How long a node's .bsy held by the mailer is waited for, and after how long one is taken
// for what a crashed program left behind.
constexpr int kBusyPatienceMillis = 1000;
constexpr int kStaleBusySeconds = 6 * 3600;

// Queues `bytes` as the file `name` for `node`. Earlier files whose names begin with
// `replaces` that are still waiting for that node (not sent yet) are taken out of its flow
// file and deleted: only the newest of them travels. A missing outbound is an error, not
// made: it is the mailer's.
Status QueueFile(const Outbound& outbound, const FtnAddress& node, const std::string& name,
                 std::string_view bytes, const std::string& replaces);

// The spool folder of `node`, where its queued files wait.
std::string SpoolFolder(const Outbound& outbound, const FtnAddress& node);

}  // namespace electa::host::network
