// The sixteen text colours of the PC's display adapter, as an attribute byte holds them: the
// foreground in bits 0 to 3, the background (the first eight only) in bits 4 to 6. The door's
// own numbering adds 16 for the same colour blinking.
#pragma once

namespace electa::platform {

inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
inline constexpr int kBlinking = 16;  // added to a foreground colour

}  // namespace electa::platform
