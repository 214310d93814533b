// A count file as another board's mailer delivers it, any bytes, and the network standing
// file in the door's folder. A count file is taken whole or refused with one line; one taken
// says what its own text says, signed as it was, and its signature is checked without harm;
// the standing file is read as it was written or not at all.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "host/network/count_file.h"
#include "host/network/network_poll.h"
#include "host/network/signing_key.h"

namespace {

using electa::fuzz::Check;
namespace network = electa::host::network;

// A fixed key, so that every run signs alike.
const network::SecretKey& FuzzKey() {
  static const network::SecretKey key = [] {
    electa::host::Result<network::SecretKey> made = network::SecretKey::FromFileText(
        "electa ed25519 secret key AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\n");
    Check(made.ok(), "the fuzz key reads");
    return std::move(*made);
  }();
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const electa::host::Result<network::ParsedCountFile> parsed = network::ParseCountFile(bytes);
  if (!parsed.ok()) {
    Check(!parsed.message().empty() && parsed.message().find('\n') == std::string::npos,
          "a refusal is one line");
  } else {
    const network::BoardCount& count = parsed->count;
    Check(size <= network::kLargestCountFile, "no count file is larger than one can be");
    Check(!count.counts.empty() && count.counts.size() <= 9, "1 to 9 counts");
    for (const uint64_t c : count.counts)
      Check(c <= network::kMostVotes, "a count the door counts exactly");
    Check(count.sequence > 0, "a sequence that has begun");
    Check(bytes.starts_with(parsed->signed_part) && parsed->signed_part.ends_with("\n") &&
              bytes.substr(parsed->signed_part.size()).starts_with("signature = "),
          "the signature covers every line above it");
    (void)network::Verify(FuzzKey().public_key(), parsed->signed_part, parsed->signature);
    // What it says, signed anew, reads back the same.
    const std::string again = network::CountFileText(count, FuzzKey());
    const electa::host::Result<network::ParsedCountFile> reread = network::ParseCountFile(again);
    Check(reread.ok() && reread->count.counts == count.counts &&
              reread->count.sequence == count.sequence && reread->count.time == count.time &&
              reread->count.board == count.board && reread->count.poll == count.poll,
          "a count signed anew reads back as it was");
    Check(network::Verify(FuzzKey().public_key(), reread->signed_part, reread->signature),
          "its own signature holds");
  }
  // The same bytes as the door's standing file, of up to nine choices.
  const size_t choices = size > 0 ? 1 + data[0] % 9 : 4;
  const std::optional<network::NetworkStanding> standing =
      network::ParseStandingFile("FUZZ", std::string(64, 'a'), choices, bytes);
  if (standing) {
    for (const network::BoardStanding& board : standing->boards)
      Check(board.counts.size() == choices, "each board with a count per choice");
    const std::string text = network::StandingFileText("FUZZ", std::string(64, 'a'), *standing);
    const std::optional<network::NetworkStanding> again =
        network::ParseStandingFile("FUZZ", std::string(64, 'a'), choices, text);
    Check(again && again->boards.size() == standing->boards.size() &&
              again->own_sequence == standing->own_sequence,
          "the standing file reads back as written");
  }
  return 0;
}
