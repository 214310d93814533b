// The sysop terminal's key decoding over any bytes, fed in pieces with the wait for the rest
// of a sequence running out between some of them (as a slow link or a lone Esc makes it).
// The decoder must never make more keys than it was given bytes, and once the wait ran out
// it holds nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/console/key_decoder.h"

using electa::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  electa::fuzz::FuzzInput input(data, size);
  const uint8_t timeouts = input.TakeByte();  // bit n: the wait runs out after piece n
  const std::string bytes = input.Rest();
  const std::vector<std::string> pieces = electa::fuzz::CutIntoPieces(input, bytes);

  electa::host::KeyDecoder decoder;
  size_t keys = 0;
  electa::platform::PcKey key;
  for (size_t i = 0; i < pieces.size(); ++i) {
    decoder.Feed(pieces[i]);
    if ((timeouts >> i) & 1 || i + 1 == pieces.size()) {
      decoder.Timeout();
      Check(!decoder.holding(), "nothing is held once the wait ran out");
    }
    while (decoder.Take(key))
      ++keys;
    Check(!decoder.has_keys(), "every key made can be taken");
  }
  Check(keys <= bytes.size(), "no more keys than bytes");
  return 0;
}
