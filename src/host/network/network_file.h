// The network file a sysop joins a network poll with (--network=FILE): UTF-8 `key = value`
// lines, # comments and blank lines skipped, as the poll file.
//
//   network  = FSX2027            # the network poll's name
//   board    = 21:1/100           # this board's address
//   key      = board.key          # this board's secret key (beside the file unless absolute)
//   outbound = /bbs/ftn/out       # the mailer's outbound of the board's zone
//   inbound  = /bbs/ftn/in        # the mailer's inbound of authenticated sessions
//   peer     = 21:1/101 PUBLICKEY # one line per other board of the network
//   hub      = 21:1/1             # optional: send only to this board, which relays
//   relay    = yes                # optional: forward every other board's count to the peers
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/network/ftn_address.h"
#include "host/status.h"

namespace electa::host::network {

using PublicKey = std::array<uint8_t, 32>;

struct Peer {
  FtnAddress address;
  PublicKey key{};
};

struct NetworkFile {
  std::string path;  // as given, for messages
  std::string name;  // letters, digits and hyphens
  FtnAddress board;
  // Host paths; a relative one is taken from the network file's folder, and made whole.
  std::string key_path;
  std::string outbound;
  std::string inbound;
  std::vector<Peer> peers;
  std::optional<FtnAddress> hub;  // one of the peers
  bool relay = false;

  const Peer* PeerAt(const FtnAddress& address) const;
};

// The longest network name, and the largest network file that is one.
constexpr size_t kLongestNetworkName = 32;
constexpr size_t kLargestNetworkFile = 64 * 1024;

// The network file's poll, or "PATH:LINE: reason" for the first thing wrong with it.
Result<NetworkFile> ParseNetworkFile(const std::string& path, std::string_view bytes);
Result<NetworkFile> ReadNetworkFile(const std::string& path);

// A public key as a peer line takes it (base64, one word), and back.
std::string PublicKeyText(const PublicKey& key);
std::optional<PublicKey> ParsePublicKey(std::string_view text);

}  // namespace electa::host::network
