// BBSDEV.DRP's parser over any bytes: it accepts or refuses, never reads past the file, and
// what it accepts holds only what the door can use (a non-empty ASCII alias, a comm type it
// serves, a socket only with its descriptor).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/bbsdev_drp.h"
#include "fuzz_support.h"

using electa::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  electa::door::BbsDevDrp drop;
  std::string problem;
  if (!electa::door::ParseBbsDevDrp(bytes, drop, problem)) {
    Check(!problem.empty(), "a refused file says why");
    return 0;
  }
  Check(!drop.alias.empty(), "an accepted file names its caller");
  for (const char c : drop.alias)
    Check(uint8_t(c) >= 0x20 && uint8_t(c) < 0x80, "the alias is printable ASCII");
  using Comm = electa::door::BbsDevDrp::Comm;
  Check((drop.comm == Comm::kSocket) == (drop.socket >= 0), "a socket call has its descriptor");
  Check(drop.node >= 0, "the node is 0 or more");
  return 0;
}
