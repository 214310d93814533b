/*
 * Reads FTN addresses from text, writes them back and turns them into outbound folder and file
 * names. The ranges ParseFtnAddress enforces are those that fit the fixed hex widths ZoneOutbound
 * and OutboundBase print. Nothing here touches the disk or keeps state.
 */
#include "host/network/ftn_address.h"

#include <charconv>
#include <cstdio>

namespace electa::host::network {
namespace {

constexpr int kHighestZone = 0xFFF;
constexpr int kHighestNumber = 0xFFFF;

// Decimal digits, the whole of `text`, from `least` to `most`.
bool Number(std::string_view text, int least, int most, int& out) {
  // Five digits are enough for 65535 and can't overflow an int. Leading zeros pass, so "007" is 7.
  if (text.empty() || text.size() > 5) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < least || value > most) return false;
  out = value;
  return true;
}

std::string Hex(int value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*x", digits, unsigned(value));
  return text;
}

}  // namespace

std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
  const size_t colon = text.find(':');
  const size_t slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon)
    return std::nullopt;
  // Searched from the slash on, so a dot further left stays in the zone or net and fails there as
  // no digit.
  const size_t dot = text.find('.', slash);
  FtnAddress a;
  if (!Number(text.substr(0, colon), 1, kHighestZone, a.zone) ||
      !Number(text.substr(colon + 1, slash - colon - 1), 0, kHighestNumber, a.net) ||
      !Number(text.substr(slash + 1, dot == std::string_view::npos ? dot : dot - slash - 1), 0,
              kHighestNumber, a.node)) {
    return std::nullopt;
  }
  if (dot != std::string_view::npos && !Number(text.substr(dot + 1), 0, kHighestNumber, a.point)) {
    return std::nullopt;
  }
  return a;
}

std::string AddressText(const FtnAddress& a) {
  std::string text =
      std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) text += "." + std::to_string(a.point);
  return text;
}

// Trailing slashes go first, or the suffix would name an entry inside the folder. Zone 21 gives
// "/out.015" from "/out/" when another zone is the default.
std::string ZoneOutbound(const std::string& outbound, int default_zone, int zone) {
  std::string folder = outbound;
  while (folder.size() > 1 && folder.ends_with('/'))
    folder.pop_back();
  if (zone == default_zone) return folder;
  return folder + "." + Hex(zone, 3);
}

// 21:1/100 gives 00010064, and its point 5 gives 00010064.pnt/00000005.
std::string OutboundBase(const FtnAddress& a) {
  const std::string node = Hex(a.net, 4) + Hex(a.node, 4);
  if (a.point == 0) return node;
  return node + ".pnt/" + Hex(0, 4) + Hex(a.point, 4);
}

}  // namespace electa::host::network
