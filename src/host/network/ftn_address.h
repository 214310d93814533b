// A board's address in an FTN network, zone:net/node or zone:net/node.point, and where the
// BinkleyTerm-style outbound keeps what is queued for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace electa::host::network {

struct FtnAddress {
  int zone = 0;
  int net = 0;
  int node = 0;
  int point = 0;
  bool operator==(const FtnAddress&) const = default;
  auto operator<=>(const FtnAddress&) const = default;
};

// "21:1/100" or "21:1/100.5" (a domain after @ is not taken); none for anything else. Zone
// 1 to 4095 (three hex digits in the outbound's name), net and node 0 to 65535, point 0 to
// 65535.
std::optional<FtnAddress> ParseFtnAddress(std::string_view text);
// "21:1/100", and ".5" for a point.
std::string AddressText(const FtnAddress& address);

// The outbound folder of the address's zone: `outbound` itself for `default_zone`, else
// `outbound` with ".zzz" (the zone in three hex digits) appended.
std::string ZoneOutbound(const std::string& outbound, int default_zone, int zone);
// The address's files in its zone's outbound, without extension: "00010065" for 21:1/101,
// "00010065.pnt/00000005" for its point 5.
std::string OutboundBase(const FtnAddress& address);

}  // namespace electa::host::network
