// The kinds of board the door serves, as BbsType names them. Start-up settles one from the
// configuration and the command line; the reader and the write-back are chosen by it.
#pragma once

#include <string_view>

namespace electa::door::bbs_type {

inline constexpr std::string_view kPcb14 = "PCB14";
inline constexpr std::string_view kPcb121 = "PCB121";
inline constexpr std::string_view kPcb122 = "PCB122";
// Both 12.x kinds begin so.
inline constexpr std::string_view kPcb12 = "PCB12";
inline constexpr std::string_view kDoorSys = "DOORSYS";
inline constexpr std::string_view kRbbs = "RBBS";
inline constexpr std::string_view kWildcat = "WILDCAT";
inline constexpr std::string_view kLocal = "LOCAL";

inline bool IsPcb12(std::string_view bbs_type) {
  return bbs_type.substr(0, kPcb12.size()) == kPcb12;
}

}  // namespace electa::door::bbs_type
