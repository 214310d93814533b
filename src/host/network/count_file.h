// One board's count as it travels between the boards of a network poll: a short text file,
// signed by its board.
//
//   electa count 1
//   network = FSX2027
//   poll = 64 hex digits, the digest of the poll's question and choices
//   board = 21:1/100
//   sequence = 1767571234
//   time = 2027-01-04T23:40:34Z
//   counts = 3 1 0 0
//   signature = 128 hex digits, the board's Ed25519 signature of every byte above this line
//
// Lines end with LF and stand in this order; nothing else is in the file. It carries no name
// of a voter, only the counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/network/ftn_address.h"
#include "host/network/signing_key.h"
#include "host/status.h"
#include "poll/poll_definition.h"

namespace electa::host::network {

struct BoardCount {
  std::string network;
  std::string poll;  // PollIdentity
  FtnAddress board;
  uint64_t sequence = 0;
  int64_t time = 0;  // seconds since 1970, UTC
  std::vector<uint64_t> counts;
};

// The most choices make the longest count file; anything larger is none.
constexpr size_t kLargestCountFile = 1024;
// The most a board's count of one choice may be: as far as the door counts exactly.
constexpr uint64_t kMostVotes = 16'777'216;

// The digest of the poll's question and choices (as the door shows them) in hex: boards that
// run another poll under the network's name have another.
std::string PollIdentity(const poll::Poll& poll);

// The signed file's bytes.
std::string CountFileText(const BoardCount& count, const SecretKey& key);

// What a count file says and the bytes its signature covers, or why it is no count file.
struct ParsedCountFile {
  BoardCount count;
  std::string signed_part;
  Signature signature{};
};
Result<ParsedCountFile> ParseCountFile(std::string_view bytes);

// The name the count file travels under: "NETWORK_Z-N-F[-P]_SEQUENCE.ecn". Unique for each
// board's each count, so that an inbound never holds two under one name; the network's name
// first, so that a door takes only its own network's files.
std::string CountFileName(const std::string& network, const FtnAddress& board, uint64_t sequence);
// Whether `name` is a count file's of `network`.
bool IsCountFileName(const std::string& network, std::string_view name);

// "2027-01-04T23:40:34Z".
std::string TimeText(int64_t time);

}  // namespace electa::host::network
